/*
 * Provides an input-capable component with no behaviour of its own. On enter it asks its owner
 * node to schedule per-frame updates. update and onExit are empty, and the enabled flag is only
 * stored.
 */
#include "studio/LKComController.h"

#include "scene/LKNode.h"

namespace lark::extension {

LKComController::LKComController() { m_strName = "LKComController"; }

LKComController::~LKComController() = default;

LKComController* LKComController::create()
{
    return lkCreateAutoreleased<LKComController>([](LKComController* component) { return component->init(); });
}

LKObject* LKComController::createInstance() { return create(); }

bool LKComController::init() { return true; }

void LKComController::onEnter()
{
    // Nothing is scheduled when the component is not attached to a node.
    if (m_pOwner)
        m_pOwner->scheduleUpdate();
}

void LKComController::onExit() { }

void LKComController::update(float) { }

bool LKComController::isEnabled() const { return m_bEnabled; }

void LKComController::setEnabled(bool enabled) { m_bEnabled = enabled; }

} // namespace lark::extension
