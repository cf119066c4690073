#pragma once
// A scene component that keeps its owner updated every frame and can take touches, accelerometer
// samples and keys.

#include "base/LKComponent.h"
#include "studio/LKInputDelegate.h"

namespace lark::extension {

class LKComController : public LKComponent, public LKInputDelegate {
public:
    LKComController();
    ~LKComController() override;

    static LKComController* create();
    static LKObject* createInstance();

    bool init() override;
    // Schedules the owner's update, so that its components are updated.
    void onEnter() override;
    void onExit() override;
    // Does nothing.
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
};

} // namespace lark::extension
