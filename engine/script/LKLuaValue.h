#pragma once
// A tagged value that native code builds to describe a Lua value before the stack pushes it:
// event tables are string-keyed dictionaries of these.

#include <list>
#include <map>
#include <string>

namespace lark {

class LKObject;
class LKLuaValue;

// Iterated in ascending byte order of the keys.
typedef std::map<std::string, LKLuaValue> LKLuaValueDict;
typedef LKLuaValueDict::const_iterator LKLuaValueDictIterator;
// Iterated in insertion order.
typedef std::list<LKLuaValue> LKLuaValueArray;
typedef LKLuaValueArray::const_iterator LKLuaValueArrayIterator;

typedef int LKLuaValueType;

enum {
    LKLuaValueTypeInt = 0,
    LKLuaValueTypeFloat = 1,
    LKLuaValueTypeBoolean = 2,
    LKLuaValueTypeString = 3,
    LKLuaValueTypeDict = 4,
    LKLuaValueTypeArray = 5,
    LKLuaValueTypeLKObject = 6,
};

class LKLuaValue {
public:
    static LKLuaValue intValue(int intValue);
    static LKLuaValue floatValue(float floatValue);
    static LKLuaValue booleanValue(bool booleanValue);
    // A null pointer gives the empty string.
    static LKLuaValue stringValue(const char* stringValue);
    static LKLuaValue stringValue(const std::string& stringValue);
    static LKLuaValue dictValue(const LKLuaValueDict& dictValue);
    static LKLuaValue arrayValue(const LKLuaValueArray& arrayValue);
    // Retains the object; the class name is the Lua class used when its own class is not registered.
    static LKLuaValue lkobjectValue(LKObject* lkobjectValue, const char* objectTypename);
    static LKLuaValue lkobjectValue(LKObject* lkobjectValue, const std::string& objectTypename);

    // The integer 0.
    LKLuaValue();
    LKLuaValue(const LKLuaValue& rhs);
    LKLuaValue(LKLuaValue&& rhs) noexcept;
    LKLuaValue& operator=(const LKLuaValue& rhs);
    LKLuaValue& operator=(LKLuaValue&& rhs) noexcept;
    ~LKLuaValue();

    LKLuaValueType getType() const { return m_type; }
    // The class name of an object value; empty for the other types.
    const std::string& getObjectTypename() const;

    // Each answers its own type's payload, and a zero or empty value for any other type.
    int intValue() const { return m_type == LKLuaValueTypeInt ? m_field.intValue : 0; }
    float floatValue() const { return m_type == LKLuaValueTypeFloat ? m_field.floatValue : 0.0f; }
    bool booleanValue() const { return m_type == LKLuaValueTypeBoolean ? m_field.booleanValue : false; }
    const std::string& stringValue() const;
    const LKLuaValueDict& dictValue() const;
    const LKLuaValueArray& arrayValue() const;
    LKObject* lkobjectValue() const
    {
        return m_type == LKLuaValueTypeLKObject ? m_field.lkobjectValue : nullptr;
    }

private:
    union {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LKLuaValueDict* dictValue;
        LKLuaValueArray* arrayValue;
        LKObject* lkobjectValue;
    } m_field;
    LKLuaValueType m_type;
    std::string* m_objectTypename;

    // Takes over the other value's type and payload, deep-copying what it owns.
    void copy(const LKLuaValue& rhs);
    // Frees what the value owns and leaves the integer 0.
    void reset();
};

} // namespace lark
