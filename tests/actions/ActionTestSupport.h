/*
 * Gives the action tests objects that append every start, step, update, stop and destruction to a
 * Log vector they only point to, so a test can compare one ordered record across several actions
 * and targets. The Log must outlive every object that writes to it, since destructors log too.
 * Copies log under a ".copy" name and reverses under a ".reversed" one, so the record shows which
 * instance acted. Each copyWithZone reuses the object a subclass put in the zone, or else builds a
 * fresh copy under a temporary zone, and then lets the base class fill in the shared fields.
 */
#pragma once
// Small actions and target nodes that log what is done to them, for the action and action manager tests.

#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "scene/LKNode.h"

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

namespace lark::testing {

using Log = std::vector<std::string>;

// Logs its starts, steps, stops and destruction; done after a set number of steps (never when -1).
// An interval action, so that the speed wrapper takes it.
class LoggingAction : public LKActionInterval {
public:
    LoggingAction(std::string name, Log* log, int stepsToFinish = -1)
        : name(std::move(name))
        , log(log)
        , stepsToFinish(stepsToFinish)
    {
    }
    // Logs on destruction, so a test sees when the last reference to the action went away.
    ~LoggingAction() override { log->push_back(name + ".destroyed"); }

    static LoggingAction* create(const std::string& name, Log* log, int stepsToFinish = -1)
    {
        auto* action = new LoggingAction(name, log, stepsToFinish);
        action->autorelease();
        return action;
    }

    void startWithTarget(LKNode* target) override
    {
        // Uses the finite-time base rather than LKActionInterval's start, and because step is
        // overridden the interval's own timing is bypassed: only the step count decides when the
        // action is done.
        LKFiniteTimeAction::startWithTarget(target);
        // Reset so that a restarted action counts its steps afresh.
        steps = 0;
        log->push_back(name + ".start");
    }
    void step(float dt) override
    {
        ++steps;
        // Records the time each step was handed, for tests that check what a manager or wrapper
        // passes on.
        dts.push_back(dt);
        log->push_back(name);
        // Lets a test run its own code from inside a step.
        if (onStep)
            onStep();
    }
    // Any negative count never finishes, 0 is done before the first step, and with 2 the action is
    // done after its second step.
    bool isDone() override { return stepsToFinish >= 0 && steps >= stepsToFinish; }
    void stop() override
    {
        log->push_back(name + ".stop");
        LKFiniteTimeAction::stop();
    }
    LKObject* copyWithZone(LKZone* zone) override
    {
        LKZone* newZone = nullptr;
        LoggingAction* copy = nullptr;
        // A subclass that is copying itself has already put its own object in the zone; otherwise
        // a new copy with the same log and step count is made, under a zone that lives only for
        // this call.
        if (zone && zone->m_pCopyObject) {
            copy = static_cast<LoggingAction*>(zone->m_pCopyObject);
        } else {
            // The copy starts with reversible true, no recorded times and no onStep, whatever this
            // object holds.
            copy = new LoggingAction(name + ".copy", log, stepsToFinish);
            zone = newZone = new LKZone(copy);
        }
        LKFiniteTimeAction::copyWithZone(zone);
        delete newZone;
        return copy;
    }
    LoggingAction* reverse() override
    {
        // Returns nothing when reversible is cleared, for tests of actions that have no reverse.
        if (!reversible)
            return nullptr;
        return create(name + ".reversed", log, stepsToFinish);
    }

    std::string name;
    Log* log;
    int stepsToFinish;
    int steps = 0;
    bool reversible = true;
    std::vector<float> dts;
    std::function<void()> onStep;
};

// A target that logs its destruction.
class LoggingTarget : public LKNode {
public:
    LoggingTarget(std::string name, Log* log)
        : name(std::move(name))
        , log(log)
    {
    }
    ~LoggingTarget() override { log->push_back(name + ".destroyed"); }

    std::string name;
    Log* log;
};

// An interval action that logs its starts, its updates ("name t") and its stops; its update times
// are kept exactly in `times`.
class TracingInterval : public LKActionInterval {
public:
    TracingInterval(std::string name, Log* log)
        : name(std::move(name))
        , log(log)
    {
    }

    static TracingInterval* create(const std::string& name, Log* log, float duration)
    {
        auto* action = new TracingInterval(name, log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    static std::string format(float t)
    {
        char text[32];
        // %g keeps log lines short: 0.25 prints as "0.25" and 1 as "1", with at most six
        // significant digits, which is why the exact values also go into times.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(t));
        return text;
    }

    void startWithTarget(LKNode* target) override
    {
        // Unlike LoggingAction, this uses the interval's own start, so the interval's timing
        // drives update.
        LKActionInterval::startWithTarget(target);
        log->push_back(name + ".start");
    }
    void update(float t) override
    {
        times.push_back(t);
        log->push_back(name + " " + format(t));
    }
    void stop() override
    {
        log->push_back(name + ".stop");
        LKActionInterval::stop();
    }
    LKObject* copyWithZone(LKZone* zone) override
    {
        LKZone* newZone = nullptr;
        TracingInterval* copy = nullptr;
        if (zone && zone->m_pCopyObject) {
            copy = static_cast<TracingInterval*>(zone->m_pCopyObject);
        } else {
            copy = new TracingInterval(name + ".copy", log);
            zone = newZone = new LKZone(copy);
        }
        LKActionInterval::copyWithZone(zone);
        // Unlike LoggingAction's copy, this one carries the reversible flag over.
        copy->reversible = reversible;
        delete newZone;
        return copy;
    }
    TracingInterval* reverse() override
    {
        if (!reversible)
            return nullptr;
        return create(name + ".reversed", log, m_fDuration);
    }

    std::string name;
    Log* log;
    bool reversible = true;
    std::vector<float> times;
};

// An instant action that logs each time it runs.
class TracingInstant : public LKActionInstant {
public:
    TracingInstant(std::string name, Log* log)
        : name(std::move(name))
        , log(log)
    {
    }

    static TracingInstant* create(const std::string& name, Log* log)
    {
        auto* action = new TracingInstant(name, log);
        action->autorelease();
        return action;
    }

    // Logs only that it ran; the time it is given is ignored.
    void update(float) override { log->push_back(name); }
    LKObject* copyWithZone(LKZone* zone) override
    {
        LKZone* newZone = nullptr;
        TracingInstant* copy = nullptr;
        if (zone && zone->m_pCopyObject) {
            copy = static_cast<TracingInstant*>(zone->m_pCopyObject);
        } else {
            copy = new TracingInstant(name + ".copy", log);
            zone = newZone = new LKZone(copy);
        }
        LKActionInstant::copyWithZone(zone);
        delete newZone;
        return copy;
    }

    std::string name;
    Log* log;
};

} // namespace lark::testing
