#pragma once
// A target that counts the value changes a control sends it.

#include "controls/LKControl.h"

namespace lark::testing {

class ValueCounter : public LKObject {
public:
    void onValue(LKObject* sender, extension::LKControlEvent event)
    {
        (void)sender;
        (void)event;
        ++count;
    }
    // Registers for the control's value changes.
    void listenTo(extension::LKControl* control)
    {
        control->addTargetWithActionForControlEvents(
            this, controlevent_selector(ValueCounter::onValue), extension::LKControlEventValueChanged);
    }
    int count = 0;
};

} // namespace lark::testing
