#pragma once
// Small actions and targets that log what is done to them, for the action and action manager tests.

#include "actions/LKActionInterval.h"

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
    ~LoggingAction() override { log->push_back(name + ".destroyed"); }

    static LoggingAction* create(const std::string& name, Log* log, int stepsToFinish = -1)
    {
        auto* action = new LoggingAction(name, log, stepsToFinish);
        action->autorelease();
        return action;
    }

    void startWithTarget(LKObject* target) override
    {
        LKFiniteTimeAction::startWithTarget(target);
        steps = 0;
        log->push_back(name + ".start");
    }
    void step(float dt) override
    {
        ++steps;
        dts.push_back(dt);
        log->push_back(name);
        if (onStep)
            onStep();
    }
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
        if (zone && zone->m_pCopyObject) {
            copy = static_cast<LoggingAction*>(zone->m_pCopyObject);
        } else {
            copy = new LoggingAction(name + ".copy", log, stepsToFinish);
            zone = newZone = new LKZone(copy);
        }
        LKFiniteTimeAction::copyWithZone(zone);
        delete newZone;
        return copy;
    }
    LoggingAction* reverse() override
    {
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
class LoggingTarget : public LKObject {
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

} // namespace lark::testing
