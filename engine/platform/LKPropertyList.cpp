/*
 * Converts parsed property lists into engine containers and converts them back. Reading parses the
 * bytes into a PlistValue tree, and createObject walks it recursively to build LKDictionary,
 * LKArray and LKString objects, each returned with a reference the caller owns. Writing goes the
 * other way: toPlistValue walks dictionaries and arrays with a depth counter and skips objects it
 * cannot express, then the tree is written as XML and stored atomically. The problem functions
 * parse again only to say why no dictionary came out.
 */
#include "platform/LKPropertyList.h"

#include "base/CZHelperFunc.h"
#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "platform/AtomicFile.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/PlistValue.h"

#include <memory>
#include <string>
#include <utility>

namespace lark {

namespace {

// Declared ahead because the container builders and createObject call each other.
LKObject* createObject(const PlistValue& value);

LKDictionary* createDictionary(const PlistValue& value)
{
    LKDictionary* dictionary = new LKDictionary();
    for (size_t i = 0; i < value.count(); ++i) {
        // A repeated key keeps its last value.
        if (LKObject* object = createObject(value.itemAt(i))) {
            dictionary->setObject(object, value.keyAt(i));
            // The reference from createObject is given up once the object is stored; createArray
            // does the same after addObject.
            object->release();
        }
    }
    return dictionary;
}

LKArray* createArray(const PlistValue& value)
{
    // The capacity is the item count when it fits in unsigned int, otherwise 1. For example, 3
    // items give 3 and 0 items give 1.
    const unsigned int capacity
        = value.count() > 0 && value.count() < 0xFFFFFFFFu ? static_cast<unsigned int>(value.count()) : 1;
    LKArray* array = new LKArray(capacity);
    for (size_t i = 0; i < value.count(); ++i) {
        if (LKObject* object = createObject(value.itemAt(i))) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

// A new object owned by the caller, or null for kinds the engine does not keep (data, dates).
LKObject* createObject(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::Dictionary:
        return createDictionary(value);
    case PlistValue::Type::Array:
        return createArray(value);
    case PlistValue::Type::String:
        return new LKString(value.text());
    case PlistValue::Type::Integer:
    case PlistValue::Type::Real:
    case PlistValue::Type::Boolean:
        // Integers, reals and booleans all become text, so a number's kind is lost on the way in.
        return new LKString(value.numberText());
    default:
        return nullptr;
    }
}

// Fills out with the property-list form of an object. False for objects that have none; sets
// tooDeep when containers nest deeper than a property list may (as a container holding itself does).
bool toPlistValue(LKObject* object, int depth, PlistValue& out, bool& tooDeep)
{
    // Depth is 0 at the root. Passing kMaxDepth stops the whole conversion, so a container that
    // holds itself ends here instead of recursing without end.
    if (depth > PlistValue::kMaxDepth) {
        tooDeep = true;
        return false;
    }
    if (LKString* string = dynamic_cast<LKString*>(object)) {
        out = PlistValue::string(string->m_sString);
        return true;
    }
    if (LKDictionary* dictionary = dynamic_cast<LKDictionary*>(object)) {
        out = PlistValue::dictionary();
        out.reserve(dictionary->count());
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(dictionary, element)
        {
            PlistValue value;
            // An entry with no property-list form is skipped. Only a depth overflow aborts, and it
            // does so at every level on the way up because tooDeep stays set.
            if (!toPlistValue(element->getObject(), depth + 1, value, tooDeep)) {
                if (tooDeep)
                    return false;
                continue;
            }
            // Property-list keys are text: integer keys are written as their decimal text.
            std::string key = dictionary->m_eDictType == LKDictionary::kDictInt
                ? std::to_string(element->getIntKey())
                : std::string(element->getStrKey());
            out.append(std::move(key), std::move(value));
        }
        return true;
    }
    if (LKArray* array = dynamic_cast<LKArray*>(object)) {
        out = PlistValue::array();
        out.reserve(array->count());
        LKObject* item = nullptr;
        LKARRAY_FOREACH(array, item)
        {
            PlistValue value;
            if (toPlistValue(item, depth + 1, value, tooDeep))
                out.append(std::move(value));
            else if (tooDeep)
                return false;
        }
        return true;
    }
    // Any other object has none, and a null pointer lands here too, since dynamic_cast of null
    // yields null.
    return false;
}

} // namespace

} // namespace lark

lark::LKDictionary* lkCreateDictionaryFromPlistData(const unsigned char* data, unsigned long size)
{
    lark::PlistValue root;
    // Bytes that do not parse and a top level of another kind both give null.
    if (!lark::PlistValue::parse(data, size, root) || !root.isDictionary())
        return nullptr;
    return lark::createDictionary(root);
}

std::string lkPlistDictionaryProblem(const unsigned char* data, unsigned long size)
{
    lark::PlistValue root;
    // After a successful parse only the top level's kind can be wrong; a failed parse is told
    // apart by whether the bytes look cut short.
    if (lark::PlistValue::parse(data, size, root))
        return root.isDictionary() ? std::string() : "its top level is not a dictionary";
    return lark::PlistValue::looksCutShort(data, size) ? "it is truncated" : "it is not a property list";
}

std::string lkPlistDictionaryFileProblem(const std::string& fullPath)
{
    // Problems that keep the file from being read are reported before its contents are looked at.
    std::string problem = lark::LKLoadFailureLog::resourceProblem(fullPath);
    if (!problem.empty())
        return problem;
    unsigned long size = 0;
    // The buffer is freed on every return by the array unique_ptr.
    std::unique_ptr<unsigned char[]> data(lark::CZHelperFunc::getFileData(fullPath.c_str(), "rb", &size));
    // The file changed between the two reads.
    if (!data)
        return "not a readable file";
    return lkPlistDictionaryProblem(data.get(), size);
}

lark::LKArray* lkCreateArrayFromPlistData(const unsigned char* data, unsigned long size)
{
    lark::PlistValue root;
    if (!lark::PlistValue::parse(data, size, root) || !root.isArray())
        return new lark::LKArray();
    return lark::createArray(root);
}

bool lkWriteDictionaryToPlistFile(lark::LKDictionary* dict, const std::string& path)
{
    if (!dict)
        return false;
    lark::PlistValue root;
    bool tooDeep = false;
    std::string document;
    // Either failure, including a dictionary that nests too deep, writes nothing, so the old file
    // stays in place.
    if (!lark::toPlistValue(dict, 0, root, tooDeep) || !root.writeXml(document))
        return false;
    return lark::writeFileAtomically(path, document.data(), document.size());
}
