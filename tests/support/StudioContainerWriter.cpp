/*
 * Turns a JSON object into a test container: an 88-byte header followed by one block, stored raw
 * or zlib-compressed. ContainerBuilder walks the JSON once from its constructor, giving each
 * object its own type with one attribute per member, placing each value in a 16-byte node whose
 * children sit in one contiguous run, and interning text in a string area. block then lays the
 * type, attribute, node and string tables end to end and records where each starts in
 * StudioLayout. writeStudioContainer lets an optional callback change the block and layout before
 * the header takes their sizes and offsets.
 */
#include "StudioContainerWriter.h"

#include <charconv>
#include <map>
#include <rapidjson/document.h>
#include <stdexcept>
#include <zlib.h>

namespace lark::test {

namespace {

class ContainerBuilder {
public:
    explicit ContainerBuilder(const rapidjson::Value& root)
    {
        // String offset 0 is an empty string and node 0 is kept for the root, which fillObject
        // fills. The leading zero is not entered in m_stringOffsets, so an empty text met later
        // gets a new offset of its own.
        m_strings.push_back('\0');
        m_nodes.emplace_back();
        fillObject(0, root);
    }

    std::vector<unsigned char> block(StudioLayout& layout) const
    {
        std::vector<unsigned char> out;
        // Types take 12 bytes each: a zero word, the name offset and the attribute-array offset.
        // They start the block at offset 0, so layout records no offset for them.
        for (const auto& type : m_types) {
            appendU32(out, 0);
            appendU32(out, type.nameOffset);
            appendU32(out, type.attributeArrayOffset);
        }
        layout.attributeTableOffset = static_cast<uint32_t>(out.size());
        for (const auto& attribute : m_attributes) {
            // Attributes take 8 bytes: the letter, three zero bytes, then the name offset.
            out.push_back(attribute.letter);
            out.insert(out.end(), 3, 0);
            appendU32(out, attribute.nameOffset);
        }
        layout.nodeTableOffset = static_cast<uint32_t>(out.size());
        // Nodes go out in index order, so a child offset of first * 16 addresses a node within the
        // node table.
        for (const auto& node : m_nodes)
            out.insert(out.end(), node.bytes, node.bytes + 16);
        layout.stringAreaOffset = static_cast<uint32_t>(out.size());
        layout.nodeCount = static_cast<uint32_t>(m_nodes.size());
        out.insert(out.end(), m_strings.begin(), m_strings.end());
        return out;
    }

private:
    struct Node {
        unsigned char bytes[16] = {};
    };
    struct ObjectType {
        uint32_t nameOffset;
        uint32_t attributeArrayOffset;
    };
    struct Attribute {
        unsigned char letter;
        uint32_t nameOffset;
    };

    static void appendU32(std::vector<unsigned char>& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    static int typeCode(const rapidjson::Value& value)
    {
        // rapidjson's type codes: null 0, false 1, true 2, object 3, array 4, string 5, number 6.
        return static_cast<int>(value.GetType());
    }

    static std::string textOf(const rapidjson::Value& value)
    {
        if (value.IsString())
            return std::string(value.GetString(), value.GetStringLength());
        if (value.IsBool())
            return value.GetBool() ? "1" : "0";
        // Int64 is tried first, so only integers above INT64_MAX take the unsigned branch.
        if (value.IsInt64())
            return std::to_string(value.GetInt64());
        if (value.IsUint64())
            return std::to_string(value.GetUint64());
        if (value.IsDouble()) {
            char buffer[64];
            // to_chars with no format gives the shortest text that reads back exactly, so 0.5
            // becomes "0.5".
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.GetDouble());
            return std::string(buffer, result.ptr);
        }
        return "";
    }

    uint32_t stringOffset(const std::string& text)
    {
        // Equal texts share one offset: after the leading zero, "Object" lands at 1 and the next
        // new text at 8.
        const auto it = m_stringOffsets.find(text);
        if (it != m_stringOffsets.end())
            return it->second;
        const uint32_t offset = static_cast<uint32_t>(m_strings.size());
        m_strings.insert(m_strings.end(), text.begin(), text.end());
        m_strings.push_back('\0');
        m_stringOffsets.emplace(text, offset);
        return offset;
    }

    static void setNode(Node& node, int objectIndex, int attributeIndex, int count, uint32_t value, uint32_t child)
    {
        // Both indexes are stored as 16-bit little-endian, so -1 becomes 0xffff; count takes one
        // byte, bytes 5 to 7 stay zero, value is a string offset and child is the byte offset of
        // the first child.
        node.bytes[0] = static_cast<unsigned char>(objectIndex & 0xff);
        node.bytes[1] = static_cast<unsigned char>((objectIndex >> 8) & 0xff);
        node.bytes[2] = static_cast<unsigned char>(attributeIndex & 0xff);
        node.bytes[3] = static_cast<unsigned char>((attributeIndex >> 8) & 0xff);
        node.bytes[4] = static_cast<unsigned char>(count);
        studioWriteU32(node.bytes + 8, value);
        studioWriteU32(node.bytes + 12, child);
    }

    size_t reserve(size_t count)
    {
        // The count byte of setNode holds no more than 255.
        if (count > 255)
            throw std::runtime_error("a container node holds at most 255 children");
        const size_t first = m_nodes.size();
        // A parent's children are reserved as one run before any of them is filled, so
        // grandchildren land after all siblings. Resizing may move m_nodes, so callers index
        // m_nodes[slot] only after this returns.
        m_nodes.resize(first + count);
        return first;
    }

    // A new object type whose attributes are the object's members.
    int typeFor(const rapidjson::Value& object)
    {
        const int index = static_cast<int>(m_types.size());
        // Each object gets a new type, even one shaped like an earlier object. The attribute
        // offset is 8 bytes per earlier attribute, so a type after a three-member object starts at
        // 24. The letter is 'N' plus the type code, so a string member gets 'S'.
        m_types.push_back({ stringOffset("Object"), static_cast<uint32_t>(m_attributes.size() * 8) });
        for (const auto& member : object.GetObject())
            m_attributes.push_back({ static_cast<unsigned char>('N' + typeCode(member.value)),
                                     stringOffset(std::string(member.name.GetString(),
                                                              member.name.GetStringLength())) });
        return index;
    }

    void fillMembers(const rapidjson::Value& object, int type, size_t first)
    {
        int attribute = 0;
        for (const auto& member : object.GetObject())
            fillMember(first + attribute, type, attribute, member.value), ++attribute;
    }

    void fillObject(size_t slot, const rapidjson::Value& object)
    {
        const int type = typeFor(object);
        const size_t first = reserve(object.MemberCount());
        // The root and objects inside arrays carry their own type and attribute -1. A root with
        // two members reserves nodes 1 and 2, so its child offset is 16.
        setNode(m_nodes[slot], type, -1, static_cast<int>(object.MemberCount()), 0,
                static_cast<uint32_t>(first * 16));
        fillMembers(object, type, first);
    }

    void fillElements(const rapidjson::Value& array, size_t first)
    {
        size_t slot = first;
        for (const auto& element : array.GetArray())
            fillElement(slot++, element);
    }

    void fillMember(size_t slot, int type, int attribute, const rapidjson::Value& value)
    {
        if (value.IsObject()) {
            const int childType = typeFor(value);
            const size_t first = reserve(value.MemberCount());
            // A member object's node carries the parent's type and the member's attribute index;
            // its own members are filled under childType.
            setNode(m_nodes[slot], type, attribute, static_cast<int>(value.MemberCount()), 0,
                    static_cast<uint32_t>(first * 16));
            fillMembers(value, childType, first);
        } else if (value.IsArray()) {
            const size_t first = reserve(value.Size());
            setNode(m_nodes[slot], type, attribute, static_cast<int>(value.Size()), 0,
                    static_cast<uint32_t>(first * 16));
            fillElements(value, first);
        } else {
            setNode(m_nodes[slot], type, attribute, 0, stringOffset(textOf(value)), 0);
        }
    }

    void fillElement(size_t slot, const rapidjson::Value& value)
    {
        if (value.IsObject()) {
            fillObject(slot, value);
        } else if (value.IsArray()) {
            const size_t first = reserve(value.Size());
            // An array nested directly in an array has neither type nor attribute.
            setNode(m_nodes[slot], -1, -1, static_cast<int>(value.Size()), 0, static_cast<uint32_t>(first * 16));
            fillElements(value, first);
        } else {
            // A scalar element has no attribute, so the count byte holds its type code instead, 5
            // for a string.
            setNode(m_nodes[slot], -1, 0, typeCode(value), stringOffset(textOf(value)), 0);
        }
    }

    std::vector<char> m_strings;
    std::map<std::string, uint32_t> m_stringOffsets;
    std::vector<ObjectType> m_types;
    std::vector<Attribute> m_attributes;
    std::vector<Node> m_nodes;
};

} // namespace

uint32_t studioReadU32(const unsigned char* p)
{
    // Little-endian whatever the host's byte order: 0x12345678 reads from the bytes 78 56 34 12.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void studioWriteU32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::vector<unsigned char> writeStudioContainer(const std::string& json, StudioBlock blockKind,
                                                const StudioCorruption& corrupt)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    // A root that is an array or a scalar throws as well as text that does not parse.
    if (document.HasParseError() || !document.IsObject())
        throw std::runtime_error("the container's JSON twin is not a JSON object");
    ContainerBuilder builder(document);
    StudioLayout layout;
    std::vector<unsigned char> block = builder.block(layout);
    // The callback runs before the header is written, so a layout offset it changes reaches the
    // header.
    if (corrupt)
        corrupt(block, layout);

    // The tag fills the start without its terminating zero. Offset 64 holds the uncompressed block
    // size, 68 the compressed size (zero when raw), 72 to 75 stay zero, and 76 to 87 hold the
    // three table offsets.
    std::vector<unsigned char> file(88, 0);
    const char tag[] = "lark test container";
    std::copy(tag, tag + sizeof tag - 1, file.begin());
    studioWriteU32(&file[64], static_cast<uint32_t>(block.size()));
    studioWriteU32(&file[76], layout.attributeTableOffset);
    studioWriteU32(&file[80], layout.nodeTableOffset);
    studioWriteU32(&file[84], layout.stringAreaOffset);
    if (blockKind == StudioBlock::Compressed) {
        // compressBound is the largest size compression can produce; compress2 lowers
        // compressedSize to the real size, and only that many bytes are appended.
        uLongf compressedSize = compressBound(block.size());
        std::vector<unsigned char> compressed(compressedSize);
        if (compress2(compressed.data(), &compressedSize, block.data(), block.size(), Z_BEST_COMPRESSION) != Z_OK)
            throw std::runtime_error("compression failed");
        studioWriteU32(&file[68], static_cast<uint32_t>(compressedSize));
        file.insert(file.end(), compressed.begin(), compressed.begin() + compressedSize);
    } else {
        file.insert(file.end(), block.begin(), block.end());
    }
    return file;
}

} // namespace lark::test
