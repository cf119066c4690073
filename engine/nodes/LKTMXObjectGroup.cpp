/*
 * Holds one object group's offset, properties and objects and answers lookups by property or
 * object name. Both containers are reference counted: the group retains what it is given and
 * releases it when replaced or destroyed.
 */
#include "nodes/LKTMXObjectGroup.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"

namespace lark {

// Both containers start empty rather than null, so a fresh group answers lookups. The setters may
// later store null, which the lookups and the destructor allow for.
LKTMXObjectGroup::LKTMXObjectGroup()
    : m_tPositionOffset(LKPointZero)
    , m_pProperties(new LKDictionary())
    , m_pObjects(new LKArray())
{
}

LKTMXObjectGroup::~LKTMXObjectGroup()
{
    if (m_pObjects)
        m_pObjects->release();
    if (m_pProperties)
        m_pProperties->release();
}

LKString* LKTMXObjectGroup::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
        return nullptr;
    // A value that is not an LKString gives null, just as an absent key does.
    return dynamic_cast<LKString*>(m_pProperties->objectForKey(propertyName));
}

LKDictionary* LKTMXObjectGroup::objectNamed(const char* objectName)
{
    if (!objectName || !m_pObjects)
        return nullptr;
    // Scans in array order, so with duplicate names the earliest object wins. Entries that are not
    // dictionaries, or have no string "name", are skipped.
    for (unsigned int i = 0; i < m_pObjects->count(); ++i) {
        LKDictionary* object = dynamic_cast<LKDictionary*>(m_pObjects->objectAtIndex(i));
        LKString* name = object ? dynamic_cast<LKString*>(object->objectForKey("name")) : nullptr;
        if (name && name->m_sString == objectName)
            return object;
    }
    return nullptr;
}

const LKPoint& LKTMXObjectGroup::getPositionOffset()
{
    return m_tPositionOffset;
}

void LKTMXObjectGroup::setPositionOffset(const LKPoint& offset)
{
    m_tPositionOffset = offset;
}

LKDictionary* LKTMXObjectGroup::getProperties()
{
    return m_pProperties;
}

void LKTMXObjectGroup::setProperties(LKDictionary* properties)
{
    // Retaining before releasing keeps a container alive when it is set again.
    if (properties)
        properties->retain();
    if (m_pProperties)
        m_pProperties->release();
    m_pProperties = properties;
}

LKArray* LKTMXObjectGroup::getObjects()
{
    return m_pObjects;
}

void LKTMXObjectGroup::setObjects(LKArray* objects)
{
    if (objects)
        objects->retain();
    if (m_pObjects)
        m_pObjects->release();
    m_pObjects = objects;
}

} // namespace lark
