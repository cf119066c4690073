/*
 * Gives components their base behaviour: a new component is enabled and has no owner. Its update,
 * onEnter, onExit, init and serialize do nothing beyond returning true where a result is expected.
 */
#include "base/LKComponent.h"

namespace lark {

LKComponent::LKComponent()
    : m_pOwner(nullptr)
    , m_bEnabled(true)
{
}

LKComponent::~LKComponent() = default;

LKComponent* LKComponent::create()
{
    LKComponent* component = new LKComponent();
    component->autorelease();
    return component;
}

void LKComponent::update(float delta)
{
    (void)delta;
}

bool LKComponent::init()
{
    return true;
}

void LKComponent::onEnter() { }

void LKComponent::onExit() { }

bool LKComponent::serialize(void* r)
{
    (void)r;
    return true;
}

bool LKComponent::isEnabled() const
{
    return m_bEnabled;
}

void LKComponent::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

void LKComponent::setName(const char* name)
{
    if (name)
        m_strName = name;
    else
        m_strName.clear();
}

} // namespace lark
