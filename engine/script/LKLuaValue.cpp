/*
 * LKLuaValue is a tagged value: m_type says which member of the m_field union is live. String,
 * dict and array members are heap copies the value owns. An object member holds a retain on the
 * LKObject plus an owned type-name string. The factories start from a default int 0 and then set
 * the field and the type. Copies go through copy(), moves take the pointers and leave the source
 * as int 0, and reset() frees what the current type owns. Accessors return shared empty statics on
 * a type mismatch, so the returned reference stays valid.
 */
#include "script/LKLuaValue.h"

#include "base/LKObject.h"

#include <utility>

namespace lark {

namespace {

// One function-local static is shared by every accessor and built on first use, so a returned
// reference to it never dangles.
const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

LKLuaValue LKLuaValue::intValue(int intValue)
{
    // No type is set here: the default constructor already makes an int value.
    LKLuaValue value;
    value.m_field.intValue = intValue;
    return value;
}

LKLuaValue LKLuaValue::floatValue(float floatValue)
{
    LKLuaValue value;
    value.m_type = LKLuaValueTypeFloat;
    value.m_field.floatValue = floatValue;
    return value;
}

LKLuaValue LKLuaValue::booleanValue(bool booleanValue)
{
    LKLuaValue value;
    value.m_type = LKLuaValueTypeBoolean;
    value.m_field.booleanValue = booleanValue;
    return value;
}

LKLuaValue LKLuaValue::stringValue(const char* stringValue)
{
    LKLuaValue value;
    // A null pointer becomes an empty string value, not nil.
    value.m_field.stringValue = new std::string(stringValue ? stringValue : "");
    value.m_type = LKLuaValueTypeString;
    return value;
}

LKLuaValue LKLuaValue::stringValue(const std::string& stringValue)
{
    LKLuaValue value;
    value.m_field.stringValue = new std::string(stringValue);
    value.m_type = LKLuaValueTypeString;
    return value;
}

LKLuaValue LKLuaValue::dictValue(const LKLuaValueDict& dictValue)
{
    LKLuaValue value;
    value.m_field.dictValue = new LKLuaValueDict(dictValue);
    value.m_type = LKLuaValueTypeDict;
    return value;
}

LKLuaValue LKLuaValue::arrayValue(const LKLuaValueArray& arrayValue)
{
    LKLuaValue value;
    value.m_field.arrayValue = new LKLuaValueArray(arrayValue);
    value.m_type = LKLuaValueTypeArray;
    return value;
}

LKLuaValue LKLuaValue::lkobjectValue(LKObject* lkobjectValue, const char* objectTypename)
{
    return LKLuaValue::lkobjectValue(lkobjectValue, std::string(objectTypename ? objectTypename : ""));
}

LKLuaValue LKLuaValue::lkobjectValue(LKObject* lkobjectValue, const std::string& objectTypename)
{
    LKLuaValue value;
    // The type name is owned even when the object is null; the value still has the object type.
    value.m_objectTypename = new std::string(objectTypename);
    value.m_field.lkobjectValue = lkobjectValue;
    // This retain is balanced by the release in reset(), so the object lives at least as long as
    // the value holds it.
    if (lkobjectValue)
        lkobjectValue->retain();
    value.m_type = LKLuaValueTypeLKObject;
    return value;
}

LKLuaValue::LKLuaValue()
    : m_type(LKLuaValueTypeInt)
    , m_objectTypename(nullptr)
{
    m_field.intValue = 0;
}

LKLuaValue::LKLuaValue(const LKLuaValue& rhs)
    : LKLuaValue()
{
    // The delegating constructor has left this as int 0 with no type name, so copy() can overwrite
    // fields without freeing anything.
    copy(rhs);
}

LKLuaValue::LKLuaValue(LKLuaValue&& rhs) noexcept
    : m_field(rhs.m_field)
    , m_type(rhs.m_type)
    , m_objectTypename(rhs.m_objectTypename)
{
    // The source is left as int 0 with no pointers, so its destructor frees nothing the new value
    // now owns.
    rhs.m_type = LKLuaValueTypeInt;
    rhs.m_field.intValue = 0;
    rhs.m_objectTypename = nullptr;
}

LKLuaValue& LKLuaValue::operator=(const LKLuaValue& rhs)
{
    if (this != &rhs) {
        // Copy first: rhs may live inside what this value owns.
        LKLuaValue copied(rhs);
        *this = std::move(copied);
    }
    return *this;
}

LKLuaValue& LKLuaValue::operator=(LKLuaValue&& rhs) noexcept
{
    if (this != &rhs) {
        // Frees what this value owns before taking rhs's pointers; the self-check keeps a
        // self-move from freeing its own data.
        reset();
        m_field = rhs.m_field;
        m_type = rhs.m_type;
        m_objectTypename = rhs.m_objectTypename;
        rhs.m_type = LKLuaValueTypeInt;
        rhs.m_field.intValue = 0;
        rhs.m_objectTypename = nullptr;
    }
    return *this;
}

LKLuaValue::~LKLuaValue()
{
    reset();
}

const std::string& LKLuaValue::getObjectTypename() const
{
    return m_objectTypename ? *m_objectTypename : emptyString();
}

const std::string& LKLuaValue::stringValue() const
{
    return m_type == LKLuaValueTypeString ? *m_field.stringValue : emptyString();
}

const LKLuaValueDict& LKLuaValue::dictValue() const
{
    static const LKLuaValueDict empty;
    return m_type == LKLuaValueTypeDict ? *m_field.dictValue : empty;
}

const LKLuaValueArray& LKLuaValue::arrayValue() const
{
    static const LKLuaValueArray empty;
    return m_type == LKLuaValueTypeArray ? *m_field.arrayValue : empty;
}

void LKLuaValue::copy(const LKLuaValue& rhs)
{
    switch (rhs.m_type) {
    case LKLuaValueTypeString:
        // Deep copy: each value owns its own string, dict or array, so resetting one never frees
        // the other's. Copying a dict duplicates the whole map, nested values included.
        m_field.stringValue = new std::string(*rhs.m_field.stringValue);
        break;
    case LKLuaValueTypeDict:
        m_field.dictValue = new LKLuaValueDict(*rhs.m_field.dictValue);
        break;
    case LKLuaValueTypeArray:
        m_field.arrayValue = new LKLuaValueArray(*rhs.m_field.arrayValue);
        break;
    case LKLuaValueTypeLKObject:
        m_field.lkobjectValue = rhs.m_field.lkobjectValue;
        if (m_field.lkobjectValue)
            m_field.lkobjectValue->retain();
        // Only the object case sets a type name; every other type keeps the null pointer from the
        // constructor.
        m_objectTypename = new std::string(rhs.m_objectTypename ? *rhs.m_objectTypename : std::string());
        break;
    default:
        // Int, float and boolean live inside the union, so copying its bits is enough.
        m_field = rhs.m_field;
        break;
    }
    m_type = rhs.m_type;
}

void LKLuaValue::reset()
{
    switch (m_type) {
    case LKLuaValueTypeString:
        delete m_field.stringValue;
        break;
    case LKLuaValueTypeDict:
        delete m_field.dictValue;
        break;
    case LKLuaValueTypeArray:
        delete m_field.arrayValue;
        break;
    case LKLuaValueTypeLKObject:
        if (m_field.lkobjectValue)
            m_field.lkobjectValue->release();
        break;
    default:
        break;
    }
    // Covers the object case's type name; for every other type the pointer is null and the delete
    // does nothing.
    delete m_objectTypename;
    m_objectTypename = nullptr;
    m_type = LKLuaValueTypeInt;
    m_field.intValue = 0;
}

} // namespace lark
