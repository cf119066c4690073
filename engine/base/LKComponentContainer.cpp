/*
 * Manages a node's components in a dictionary keyed by component name, created on the first add.
 * add refuses duplicate names, sets the owner and then calls onEnter. Every removal goes through
 * detach, which calls onExit, clears the owner and bumps m_uRemovals. visit uses that counter to
 * tell whether components left during its update pass.
 */
#include "base/LKComponentContainer.h"

#include "base/LKComponent.h"
#include "base/LKDictionary.h"
#include "base/ObjectSnapshot.h"
#include "scene/LKNode.h"

namespace lark {

LKComponentContainer::LKComponentContainer(LKNode* owner)
    : m_pComponents(nullptr)
    , m_pOwner(owner)
    , m_uRemovals(0)
{
}

LKComponentContainer::~LKComponentContainer()
{
    if (m_pComponents)
        m_pComponents->release();
}

LKComponent* LKComponentContainer::get(const char* name) const
{
    if (!name || !m_pComponents)
        return nullptr;
    // An entry that is not a component yields null.
    return dynamic_cast<LKComponent*>(m_pComponents->objectForKey(name));
}

bool LKComponentContainer::add(LKComponent* component)
{
    if (!component)
        return false;
    if (!m_pComponents)
        m_pComponents = new LKDictionary();
    // A second component with the same name is refused and is not given an owner.
    if (m_pComponents->objectForKey(component->getName()))
        return false;
    component->setOwner(m_pOwner);
    m_pComponents->setObject(component, component->getName());
    component->onEnter();
    return true;
}

void LKComponentContainer::detach(LKComponent* component)
{
    ++m_uRemovals;
    component->onExit();
    component->setOwner(nullptr);
}

bool LKComponentContainer::remove(const char* name)
{
    LKComponent* component = get(name);
    if (!component)
        return false;
    // Held through its onExit, which may also change this container.
    component->retain();
    detach(component);
    // Only the entry that is still the same component is removed, because onExit may have replaced
    // or removed it.
    if (m_pComponents->objectForKey(name) == component)
        m_pComponents->removeObjectForKey(name);
    component->release();
    return true;
}

LKDictElement* LKComponentContainer::findElement(LKObject* object) const
{
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pComponents, element)
    {
        if (element->getObject() == object)
            return element;
    }
    return nullptr;
}

bool LKComponentContainer::remove(LKComponent* component)
{
    if (!m_pComponents)
        return false;
    // A null or absent component counts as success; false means no dictionary exists yet.
    if (!component || !findElement(component))
        return true;
    component->retain();
    detach(component);
    m_pComponents->removeObjectForElememt(findElement(component));
    component->release();
    return true;
}

void LKComponentContainer::removeAll()
{
    if (!m_pComponents)
        return;
    // Always take the current first entry: onExit may add or remove components meanwhile.
    while (LKDictElement* element = m_pComponents->m_pElements) {
        LKObject* object = element->getObject();
        object->retain();
        m_pComponents->removeObjectForElememt(element);
        if (LKComponent* component = dynamic_cast<LKComponent*>(object))
            detach(component);
        object->release();
    }
    // Once all components are gone, the owner's update scheduling is stopped.
    if (m_pOwner)
        m_pOwner->unscheduleUpdate();
}

void LKComponentContainer::visit(float delta)
{
    if (!m_pComponents || !m_pComponents->m_pElements)
        return;
    // An update may remove components; those removed before their turn are skipped.
    ObjectSnapshot components;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pComponents, element)
    {
        components.add(element->getObject());
    }
    // The dictionary is searched for each component only when a detach has happened since the
    // snapshot. Components added during the pass wait for the next visit.
    const unsigned int removals = m_uRemovals;
    for (unsigned int i = 0; i < components.count(); ++i) {
        LKComponent* component = static_cast<LKComponent*>(components[i]);
        if (removals != m_uRemovals && !findElement(component))
            continue;
        component->update(delta);
    }
}

bool LKComponentContainer::isEmpty() const
{
    return !m_pComponents || m_pComponents->count() == 0;
}

} // namespace lark
