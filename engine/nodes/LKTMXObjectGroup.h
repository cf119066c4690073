#pragma once
// One object group of a TMX map: its name, its offset, its properties and its objects, each object a
// dictionary of texts ("name", "type", "x", "y", "width", "height", "gid", its properties, and
// "points" for a polygon).

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <string>

namespace lark {

class LKArray;
class LKDictionary;
class LKString;

class LKTMXObjectGroup : public LKObject {
public:
    LKTMXObjectGroup();
    ~LKTMXObjectGroup() override;

    const char* getGroupName() const { return m_sGroupName.c_str(); }
    void setGroupName(const char* groupName) { m_sGroupName = groupName ? groupName : ""; }

    // Null when the group has no such property.
    LKString* propertyNamed(const char* propertyName);
    // The first object, in document order, whose "name" is the name; null when there is none.
    LKDictionary* objectNamed(const char* objectName);

    // Pixels; already applied to the objects' "x" and "y".
    virtual const LKPoint& getPositionOffset();
    virtual void setPositionOffset(const LKPoint& offset);
    virtual LKDictionary* getProperties();
    // Retained.
    virtual void setProperties(LKDictionary* properties);
    virtual LKArray* getObjects();
    // Retained.
    virtual void setObjects(LKArray* objects);

    LKTMXObjectGroup(const LKTMXObjectGroup&) = delete;
    LKTMXObjectGroup& operator=(const LKTMXObjectGroup&) = delete;

protected:
    LKPoint m_tPositionOffset;
    std::string m_sGroupName;
    LKDictionary* m_pProperties;
    LKArray* m_pObjects;
};

} // namespace lark
