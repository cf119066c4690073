/*
 * Decodes an untrusted keyed archive into a plain property-list tree, and builds one for a
 * dictionary of strings. decodeTop checks the archive's shape, finds the reference under the
 * requested top key and hands it to a Decoder. The Decoder follows UIDs into the "$objects" list,
 * copying scalars and rebuilding dictionaries, arrays and string objects recursively. Its
 * open-object marks, value count and first error are shared across the whole walk, so each
 * decodeTop uses a fresh Decoder. archiveStringDictionary goes the other way, laying out the
 * objects so that each UID it writes points at the right index.
 */
#include "account/KeyedArchive.h"

#include "platform/PlistValue.h"

#include <vector>

namespace lark::account {

namespace {

// The UID that the value holds, or -1.
long long uidOf(const PlistValue& value)
{
    // A UID is a one-entry dictionary whose only key is "CF$UID": {"CF$UID": 3} gives 3, while an
    // extra key, a negative number or a non-integer gives -1.
    if (!value.isDictionary() || value.count() != 1 || value.keyAt(0) != "CF$UID")
        return -1;
    const PlistValue& number = value.itemAt(0);
    if (number.type() != PlistValue::Type::Integer || number.integerValue() < 0)
        return -1;
    return number.integerValue();
}

// Walks the object graph from one reference. m_open marks the objects on the current path, so a
// cycle is refused. An object shared by two branches still decodes once per reference, and each
// copy counts toward kMaxValues.
class Decoder {
public:
    explicit Decoder(const PlistValue& objects)
        : m_objects(objects)
        , m_open(objects.count(), false)
    {
    }

    bool decodeReference(const PlistValue& reference, PlistValue& out, int depth)
    {
        long long uid = uidOf(reference);
        if (uid < 0)
            return fail("an object reference is not a UID");
        if (static_cast<unsigned long long>(uid) >= m_objects.count())
            return fail("a UID is out of range");
        // Index 0 holds "$null" in archives written by archiveStringDictionary; a reference to it
        // is refused whatever that slot holds.
        if (uid == 0)
            return fail("a reference names the null object");
        size_t index = static_cast<size_t>(uid);
        if (m_open[index])
            return fail("an object contains itself");
        // The top reference comes in at depth 0 and each container passes depth + 1 to its
        // children, so a reference reached at depth 65 fails.
        if (depth > KeyedArchive::kMaxDepth)
            return fail("the objects nest too deep");
        if (++m_values > KeyedArchive::kMaxValues)
            return fail("the archive decodes to too many values");
        // The mark holds only while this object's children decode and is cleared even on failure,
        // so later siblings may still refer to the same object.
        m_open[index] = true;
        bool ok = decodeObject(m_objects.itemAt(index), out, depth);
        m_open[index] = false;
        return ok;
    }

    const std::string& error() const { return m_error; }

private:
    // Only the first reason is kept, and that is the innermost failure, because outer levels
    // return false without calling fail again.
    bool fail(const char* reason)
    {
        if (m_error.empty())
            m_error = reason;
        return false;
    }

    // Scalars are copied as they are. A dictionary object is read as an archived dictionary when
    // it has "NS.keys", as an array when it has only "NS.objects", and as a string when it has
    // "NS.string"; otherwise it is refused.
    bool decodeObject(const PlistValue& object, PlistValue& out, int depth)
    {
        switch (object.type()) {
        case PlistValue::Type::String:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Data:
            out = object;
            return true;
        case PlistValue::Type::Dictionary:
            break;
        default:
            return fail("an object has a kind that does not decode");
        }
        const PlistValue* keys = object.find("NS.keys");
        const PlistValue* values = object.find("NS.objects");
        if (keys) {
            if (!values || !keys->isArray() || !values->isArray() || keys->count() != values->count())
                return fail("a dictionary's keys and objects do not match");
            out = PlistValue::dictionary();
            out.reserve(keys->count());
            for (size_t i = 0; i < keys->count(); ++i) {
                PlistValue key;
                if (!decodeReference(keys->itemAt(i), key, depth + 1))
                    return false;
                // Keys must decode to strings because the output dictionary is keyed by text; a
                // key that refers to an integer object fails.
                if (!key.isString())
                    return fail("a dictionary key is not a string");
                PlistValue value;
                if (!decodeReference(values->itemAt(i), value, depth + 1))
                    return false;
                out.append(key.text(), std::move(value));
            }
            return true;
        }
        if (values) {
            if (!values->isArray())
                return fail("an array's objects are not a list");
            out = PlistValue::array();
            out.reserve(values->count());
            for (size_t i = 0; i < values->count(); ++i) {
                PlistValue value;
                if (!decodeReference(values->itemAt(i), value, depth + 1))
                    return false;
                out.append(std::move(value));
            }
            return true;
        }
        if (const PlistValue* text = object.find("NS.string")) {
            if (!text->isString())
                return fail("a string object holds no text");
            out = *text;
            return true;
        }
        return fail("an object is of a class that does not decode");
    }

    const PlistValue& m_objects;
    std::vector<bool> m_open;
    size_t m_values = 0;
    std::string m_error;
};

PlistValue uid(long long index)
{
    PlistValue value = PlistValue::dictionary();
    value.append("CF$UID", PlistValue::integer(index));
    return value;
}

} // namespace

bool KeyedArchive::decodeTop(const PlistValue& archive, const std::string& key, PlistValue& out, std::string& error)
{
    const PlistValue* top = archive.isDictionary() ? archive.find("$top") : nullptr;
    const PlistValue* objects = archive.isDictionary() ? archive.find("$objects") : nullptr;
    if (!top || !top->isDictionary() || !objects || !objects->isArray()) {
        error = "not a keyed archive";
        return false;
    }
    // A reference that is not a UID, or that names $null, is caught by decodeReference rather than
    // here.
    const PlistValue* reference = top->find(key);
    if (!reference) {
        error = "the archive has no \"" + key + "\"";
        return false;
    }
    Decoder decoder(*objects);
    if (!decoder.decodeReference(*reference, out, 0)) {
        error = decoder.error();
        return false;
    }
    return true;
}

// Example: {"a": "x"} gives objects ["$null", root, "a", "x", class]. The root's NS.keys is [UID
// 2], its NS.objects is [UID 3], and its $class is UID 4.
PlistValue KeyedArchive::archiveStringDictionary(const PlistValue& dictionary)
{
    PlistValue objects = PlistValue::array();
    objects.append(PlistValue::string("$null"));
    PlistValue root = PlistValue::dictionary();
    PlistValue keys = PlistValue::array();
    PlistValue values = PlistValue::array();
    // Anything but a dictionary archives as an empty dictionary.
    size_t count = dictionary.isDictionary() ? dictionary.count() : 0;
    // Objects: $null, the dictionary, then each key and value, then the class.
    long long next = 2;
    // The key and value texts are gathered first, while their UIDs are counted, because the root
    // must be appended at index 1 before them.
    std::vector<PlistValue> texts;
    for (size_t i = 0; i < count; ++i) {
        keys.append(uid(next++));
        texts.push_back(PlistValue::string(dictionary.keyAt(i)));
        values.append(uid(next++));
        // A value that is not a string is written as an empty string, so the archive stays a
        // dictionary of strings.
        texts.push_back(dictionary.itemAt(i).isString() ? dictionary.itemAt(i) : PlistValue::string(std::string()));
    }
    root.append("NS.keys", std::move(keys));
    root.append("NS.objects", std::move(values));
    root.append("$class", uid(next));
    objects.append(std::move(root));
    for (PlistValue& text : texts)
        objects.append(std::move(text));
    PlistValue classInfo = PlistValue::dictionary();
    PlistValue classes = PlistValue::array();
    classes.append(PlistValue::string("NSDictionary"));
    classes.append(PlistValue::string("NSObject"));
    classInfo.append("$classes", std::move(classes));
    classInfo.append("$classname", PlistValue::string("NSDictionary"));
    objects.append(std::move(classInfo));

    PlistValue archive = PlistValue::dictionary();
    archive.append("$version", PlistValue::integer(100000));
    archive.append("$archiver", PlistValue::string("NSKeyedArchiver"));
    PlistValue top = PlistValue::dictionary();
    // UID 1 is the root dictionary, appended right after "$null".
    top.append("root", uid(1));
    archive.append("$top", std::move(top));
    archive.append("$objects", std::move(objects));
    return archive;
}

} // namespace lark::account
