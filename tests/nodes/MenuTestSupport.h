#pragma once
// Menu items that log what the menu does to them, and a receiver for their native activation.

#include "nodes/LKMenuItem.h"

#include <functional>
#include <string>
#include <vector>

namespace lark::testing {

using MenuLog = std::vector<std::string>;

class LoggingItem : public LKMenuItem {
public:
    // Centred at (x, y) in its parent, w x h.
    static LoggingItem* create(
        const std::string& name, MenuLog* log, float x, float y, float w = 100, float h = 40)
    {
        auto* item = new LoggingItem();
        item->initWithTarget(nullptr, nullptr);
        item->name = name;
        item->log = log;
        item->setContentSize(LKSize(w, h));
        item->setPosition(LKPoint(x, y));
        item->autorelease();
        return item;
    }

    void selected() override
    {
        log->push_back(name + " selected");
        LKMenuItem::selected();
    }
    void unselected() override
    {
        log->push_back(name + " unselected");
        LKMenuItem::unselected();
    }
    void activate() override
    {
        if (isEnabled() && !isActivationLocked())
            log->push_back(name + " activated");
        LKMenuItem::activate();
    }

    std::string name;
    MenuLog* log = nullptr;
};

class Receiver : public LKObject {
public:
    void clicked(LKObject* sender)
    {
        senders.push_back(sender);
        if (onClick)
            onClick(sender);
    }

    std::vector<LKObject*> senders;
    std::function<void(LKObject*)> onClick;
};

} // namespace lark::testing
