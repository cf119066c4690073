/*
 * Tests a tree of property-list values parsed from XML or binary bytes and written back as XML.
 * Fixture files, literal XML and hand-built binary lists all go through PlistValue::parse, and
 * each test walks the resulting tree with its lookups and typed readers. BinaryPlistBuilder lays
 * out a header, the objects, an offset table and a trailer, so both valid files and files broken
 * in a single byte can be produced. Further tests cover number text, the depth limit, repeated
 * keys, refused input, and looksCutShort, which tells truncated lists from other bad bytes.
 */
#include "platform/PlistValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace lark;

namespace {

using Bytes = std::vector<unsigned char>;

// Reads from fixtures/ relative to the working directory; a missing file gives an empty vector,
// which callers check.
Bytes readFixture(const std::string& name)
{
    std::ifstream file("fixtures/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool parse(const Bytes& bytes, PlistValue& out)
{
    return PlistValue::parse(bytes.data(), bytes.size(), out);
}

bool parseText(const std::string& text, PlistValue& out)
{
    // The string's bytes as given, with no terminating NUL counted.
    return PlistValue::parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
}

// Wraps a body in the XML declaration and the plist element.
std::string xmlDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// Builds binary property lists object by object, so tests can spell out valid and broken ones.
class BinaryPlistBuilder {
public:
    // Adds an object's encoded bytes; returns its reference.
    size_t add(const Bytes& object)
    {
        // Objects follow the eight-byte header that build writes, so each offset is 8 plus the
        // bytes already added; the returned index into the offset table is the object's reference.
        m_offsets.push_back(8 + m_objects.size());
        m_objects.insert(m_objects.end(), object.begin(), object.end());
        return m_offsets.size() - 1;
    }

    size_t addString(const std::string& text)
    {
        // ASCII-string marker 0x5 with the length in the low four bits; from 15 on those bits are
        // 0xF and a one-byte integer object (0x10) holding the length follows, so a string must
        // stay under 256 bytes.
        Bytes object { static_cast<unsigned char>(0x50 | (text.size() < 15 ? text.size() : 0xF)) };
        if (text.size() >= 15) {
            object.push_back(0x10);
            object.push_back(static_cast<unsigned char>(text.size()));
        }
        object.insert(object.end(), text.begin(), text.end());
        return add(object);
    }

    // An array or (with values) a dictionary of one-byte references.
    size_t addContainer(
        const std::vector<size_t>& refs, const std::vector<size_t>& values = {}, bool dict = false)
    {
        // The marker carries the count in its low four bits, so a container must have fewer than
        // 15 entries. A dictionary lists its key references, then its value references, and its
        // count is the number of keys. Each reference takes one byte.
        Bytes object { static_cast<unsigned char>((dict ? 0xD0 : 0xA0) | refs.size()) };
        for (size_t ref : refs)
            object.push_back(static_cast<unsigned char>(ref));
        for (size_t ref : values)
            object.push_back(static_cast<unsigned char>(ref));
        return add(object);
    }

    // Lays out the header, the objects, the offset table and a 32-byte trailer: six zero bytes,
    // the offset size, the reference size, then the object count, the top reference and the table
    // offset as 8-byte big-endian numbers. The sizes shape only the table and the trailer;
    // references inside objects stay as they were added.
    Bytes build(size_t top, unsigned offsetSize = 1, unsigned refSize = 1) const
    {
        Bytes bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
        bytes.insert(bytes.end(), m_objects.begin(), m_objects.end());
        const uint64_t tableOffset = bytes.size();
        for (uint64_t offset : m_offsets)
            appendBigEndian(bytes, offset, offsetSize);
        Bytes trailer(6, 0);
        trailer.push_back(static_cast<unsigned char>(offsetSize));
        trailer.push_back(static_cast<unsigned char>(refSize));
        appendBigEndian(trailer, m_offsets.size(), 8);
        appendBigEndian(trailer, top, 8);
        appendBigEndian(trailer, tableOffset, 8);
        bytes.insert(bytes.end(), trailer.begin(), trailer.end());
        return bytes;
    }

    // Writes the low size bytes of value, most significant first: 258 with size 2 gives 0x01,
    // 0x02.
    static void appendBigEndian(Bytes& bytes, uint64_t value, unsigned size)
    {
        for (unsigned i = size; i > 0; --i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * (i - 1))));
    }

private:
    Bytes m_objects;
    // Offset of each object from the start of the file, indexed by reference.
    std::vector<uint64_t> m_offsets;
};

// Trailer fields, counted from the end of the file.
const size_t kOffsetSizeAt = 26;
const size_t kRefSizeAt = 25;
// The 8-byte fields are found by their last, least significant byte, so one byte written there
// sets a value under 256; the table offset's byte is the file's final byte.
const size_t kObjectCountAt = 17;
const size_t kTopObjectAt = 9;
const size_t kTableOffsetAt = 1;

// The tree both fixtures must give: fourteen entries with name first, every scalar kind, an
// integer past INT64_MAX kept as text, multi-byte UTF-8, and arrays and dictionaries nested in an
// array.
void expectSample(const PlistValue& root)
{
    ASSERT_TRUE(root.isDictionary());
    ASSERT_EQ(14u, root.count());
    EXPECT_EQ("name", root.keyAt(0));
    EXPECT_EQ("hero", root.find("name")->text());
    EXPECT_EQ(PlistValue::Type::Boolean, root.find("flag")->type());
    EXPECT_TRUE(root.find("flag")->boolValue());
    EXPECT_FALSE(root.find("off")->boolValue());
    EXPECT_EQ(42, root.find("count")->integerValue());
    EXPECT_EQ(-7, root.find("negative")->integerValue());
    EXPECT_EQ("9223372036854775813", root.find("big")->numberText());
    EXPECT_EQ(0.5, root.find("half")->realValue());
    EXPECT_EQ(1.0 / 3.0, root.find("third")->realValue());
    EXPECT_EQ(3.0, root.find("whole")->realValue());
    EXPECT_EQ(PlistValue::Type::Data, root.find("blob")->type());
    EXPECT_EQ(std::string("\x00\x01\x02", 3), root.find("blob")->text());
    EXPECT_EQ(PlistValue::Type::Date, root.find("when")->type());
    // 2020-02-29T12:30:15Z
    EXPECT_EQ(604672215.0, root.find("when")->dateValue());
    EXPECT_EQ("caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80", root.find("accented")->text());
    const PlistValue* frames = root.find("frames");
    ASSERT_TRUE(frames && frames->isArray());
    ASSERT_EQ(4u, frames->count());
    EXPECT_EQ("a.png", frames->itemAt(0).text());
    EXPECT_EQ("2.25", frames->itemAt(1).find("y")->numberText());
    EXPECT_TRUE(frames->itemAt(2).isArray());
    EXPECT_EQ(0u, frames->itemAt(2).count());
    EXPECT_TRUE(frames->itemAt(3).boolValue());
    EXPECT_TRUE(root.find("empty")->isDictionary());
}

TEST(PlistValueTest, ReadsXmlAndBinaryFromAnotherWriterAlike)
{
    // Both formats go through the same entry point, which has only the bytes to tell them apart.
    for (const char* name : { "sample.plist", "sample.bplist" }) {
        SCOPED_TRACE(name);
        const Bytes bytes = readFixture(name);
        ASSERT_FALSE(bytes.empty());
        PlistValue root;
        ASSERT_TRUE(parse(bytes, root));
        expectSample(root);
    }
}

TEST(PlistValueTest, NumberTextIsShortestDecimalThatReadsBack)
{
    struct Case {
        PlistValue value;
        const char* text;
    };
    const Case cases[] = {
        { PlistValue::boolean(true), "1" },
        { PlistValue::boolean(false), "0" },
        { PlistValue::integer(0), "0" },
        { PlistValue::integer(-42), "-42" },
        { PlistValue::integer(INT64_MIN), "-9223372036854775808" },
        { PlistValue::unsignedInteger(UINT64_MAX), "18446744073709551615" },
        { PlistValue::real(0.5), "0.5" },
        { PlistValue::real(1.25), "1.25" },
        { PlistValue::real(3.0), "3" },
        { PlistValue::real(-2.5), "-2.5" },
        { PlistValue::real(0.1), "0.1" },
        { PlistValue::real(1000000.0), "1000000" },
        { PlistValue::real(1e20), "1e+20" },
        { PlistValue::real(1.0 / 3.0), "0.3333333333333333" },
        { PlistValue::real(0.1f), "0.10000000149011612" },
        { PlistValue::string("7"), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Booleans print as 1 and 0, integers exactly at both 64-bit ends, and a string as empty
        // text; 0.1f widened to double needs seventeen digits to read back.
        EXPECT_EQ(c.text, c.value.numberText());
    }
}

TEST(PlistValueTest, XmlWriterRoundTripsEveryKind)
{
    // Strings that an XML writer has to escape or keep: blanks only or at either end, markup
    // characters, CR LF, the CDATA end and control characters; each must come back byte for byte.
    const std::string tricky[] = { "", "   ", "\n", "\v", "\f\t", " lead", "trail ", "a&b<c>d\"e'f",
        "line\r\nbreak", "caf\xC3\xA9", "]]>", "\x01\x1F" };
    PlistValue root = PlistValue::dictionary();
    PlistValue strings = PlistValue::array();
    for (const std::string& text : tricky)
        strings.append(PlistValue::string(text));
    root.append("strings", std::move(strings));
    root.append(" key & <key> ", PlistValue::integer(-3));
    root.append("big", PlistValue::unsignedInteger(UINT64_MAX));
    root.append("real", PlistValue::real(1.0 / 3.0));
    // Negative infinity must be written in a form the reader takes back.
    root.append("infinite", PlistValue::real(-INFINITY));
    root.append("yes", PlistValue::boolean(true));
    root.append("bytes", PlistValue::data(std::string("\xFF\x00\x10\x80", 4)));
    root.append("when", PlistValue::date(-978307200.0));
    PlistValue nested = PlistValue::dictionary();
    nested.append("inner", PlistValue::array());
    root.append("nested", std::move(nested));

    std::string xml;
    ASSERT_TRUE(root.writeXml(xml));
    PlistValue back;
    ASSERT_TRUE(parseText(xml, back)) << xml;
    ASSERT_EQ(root.count(), back.count());
    const PlistValue* backStrings = back.find("strings");
    ASSERT_TRUE(backStrings);
    ASSERT_EQ(std::size(tricky), backStrings->count());
    for (size_t i = 0; i < std::size(tricky); ++i)
        EXPECT_EQ(tricky[i], backStrings->itemAt(i).text()) << i;
    EXPECT_EQ(" key & <key> ", back.keyAt(1));
    EXPECT_EQ(-3, back.find(" key & <key> ")->integerValue());
    EXPECT_EQ("18446744073709551615", back.find("big")->numberText());
    // One third must survive the trip through text bit for bit.
    EXPECT_EQ(1.0 / 3.0, back.find("real")->realValue());
    EXPECT_EQ(-INFINITY, back.find("infinite")->realValue());
    EXPECT_TRUE(back.find("yes")->boolValue());
    EXPECT_EQ(std::string("\xFF\x00\x10\x80", 4), back.find("bytes")->text());
    EXPECT_EQ(-978307200.0, back.find("when")->dateValue());
    // The date element is 33 characters long, so this takes exactly the written date.
    EXPECT_EQ(std::string("<date>1970-01-01T00:00:00Z</date>"), xml.substr(xml.find("<date>"), 33));
    ASSERT_TRUE(back.find("nested"));
    EXPECT_TRUE(back.find("nested")->find("inner")->isArray());

    // XML cannot hold a zero byte: it is left out rather than cutting the document short.
    const PlistValue zero = PlistValue::string(std::string("\0 a\0b", 5));
    ASSERT_TRUE(zero.writeXml(xml));
    ASSERT_TRUE(parseText(xml, back));
    // Both zero bytes are dropped and the rest kept in order: five bytes in, three out.
    EXPECT_EQ(" ab", back.text());
}

TEST(PlistValueTest, WriterRefusesTreesDeeperThanTheLimit)
{
    PlistValue value = PlistValue::array();
    // The innermost array wrapped kMaxDepth + 1 times: deeper than the writer accepts.
    for (int i = 0; i < PlistValue::kMaxDepth + 1; ++i) {
        PlistValue outer = PlistValue::array();
        outer.append(std::move(value));
        value = std::move(outer);
    }
    std::string xml;
    EXPECT_FALSE(value.writeXml(xml));
}

TEST(PlistValueTest, XmlAcceptsABareValueAndEntities)
{
    PlistValue value;
    // A bare array with no declaration or plist element: a hex integer with blanks around it, a
    // plus sign, -infinity, INT64_MIN, CDATA, and base64 with a line break inside.
    ASSERT_TRUE(parseText("<array><string>a &amp; &lt;b&gt;</string><integer> 0x1F </integer>"
                          "<real>+1.5</real><real>-infinity</real><integer>-9223372036854775808</integer>"
                          "<string><![CDATA[<raw>]]></string><data>AA\n==</data></array>",
        value));
    ASSERT_EQ(7u, value.count());
    EXPECT_EQ("a & <b>", value.itemAt(0).text());
    EXPECT_EQ(31, value.itemAt(1).integerValue());
    EXPECT_EQ(1.5, value.itemAt(2).realValue());
    EXPECT_EQ(-INFINITY, value.itemAt(3).realValue());
    EXPECT_EQ(INT64_MIN, value.itemAt(4).integerValue());
    EXPECT_EQ("<raw>", value.itemAt(5).text());
    // AA== in base64 is a single zero byte.
    EXPECT_EQ(std::string(1, '\0'), value.itemAt(6).text());
}

TEST(PlistValueTest, RepeatedKeysKeepTheirOrderAndTheLastValueCounts)
{
    PlistValue value;
    ASSERT_TRUE(parseText(xmlDocument("<dict><key>a</key><string>1</string><key>b</key><string>2</string>"
                                      "<key>a</key><string>3</string></dict>"),
        value));
    ASSERT_EQ(3u, value.count());
    EXPECT_EQ("3", value.find("a")->text());
    EXPECT_EQ(nullptr, value.find("c"));
}

TEST(PlistValueTest, MalformedXmlIsRefused)
{
    // Each body is wrong in one way: a key with no value, a value with no key, no closing tag, a
    // number that is not one or is out of range (one past UINT64_MAX, one below INT64_MIN), month
    // 13, bad base64 or text after the padding, and unknown elements.
    const char* const bodies[] = {
        "",
        "<dict><key>a</key></dict>",
        "<dict><string>x</string><string>y</string></dict>",
        "<dict><key>a</key><string>x</string>",
        "<integer>abc</integer>",
        "<integer></integer>",
        "<integer>18446744073709551616</integer>",
        "<integer>-9223372036854775809</integer>",
        "<real>1.5x</real>",
        "<real></real>",
        "<date>2020-13-01T00:00:00Z</date>",
        "<date>yesterday</date>",
        "<data>A*==</data>",
        "<data>AA==AA</data>",
        "<set/>",
        "<array><string>a</string><nothing/></array>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        PlistValue value;
        EXPECT_FALSE(parseText(xmlDocument(body), value));
    }
    PlistValue value;
    EXPECT_FALSE(parseText("not xml at all", value));
    EXPECT_FALSE(parseText(std::string(200, '<'), value));
    // A null buffer is refused even with a non-zero length.
    EXPECT_FALSE(PlistValue::parse(nullptr, 10, value));
    // Nesting deeper than the XML reader follows.
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    EXPECT_FALSE(parseText(deep, value));
}

TEST(PlistValueTest, XmlIsReadOnlyWithinTheGivenLength)
{
    const std::string text = xmlDocument("<string>abc</string>");
    PlistValue value;
    // The same bytes cut short are no longer a document.
    EXPECT_FALSE(parseText(text.substr(0, text.size() - 3), value));
    ASSERT_TRUE(PlistValue::parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), value));
    EXPECT_EQ("abc", value.text());
}

// Every prefix of a property list that is refused stops before its end; bytes that are refused for
// anything else do not.
TEST(PlistValueTest, OnlyPropertyListsThatStopEarlyLookCutShort)
{
    // looksCutShort is given only bytes, never a parse result.
    auto cutShort = [](const Bytes& bytes) { return PlistValue::looksCutShort(bytes.data(), bytes.size()); };
    const std::string xml
        = "\xEF\xBB\xBF" + xmlDocument("<dict><key>a</key><array><string>x</string></array></dict>");
    BinaryPlistBuilder builder;
    const size_t a = builder.addString("a");
    const Bytes binary = builder.build(builder.addContainer({ a }));
    PlistValue value;
    // From the whole byte-order mark on.
    for (size_t length = 3; length < xml.size(); ++length) {
        const Bytes prefix(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(length));
        SCOPED_TRACE(xml.substr(0, length));
        // Some prefixes may still parse; only the refused ones are checked.
        if (!parse(prefix, value)) {
            EXPECT_TRUE(cutShort(prefix));
        }
    }
    // Every binary prefix of six bytes or more is refused and looks cut short; the whole list is
    // not among them.
    for (size_t length = 6; length < binary.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes prefix(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(parse(prefix, value));
        EXPECT_TRUE(cutShort(prefix));
    }

    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    Bytes otherVersion = binary;
    // Byte 7 is the last character of the header, so the start stays the same but the version
    // changes.
    otherVersion[7] = '1';
    BinaryPlistBuilder broken;
    // A string claiming five characters where only two follow, inside a file that is otherwise
    // complete.
    const Bytes brokenObject = broken.build(broken.add({ 0x55, 'a', 'b' }));
    const struct {
        const char* what;
        Bytes bytes;
    } whole[] = {
        { "text", text("not xml at all") },
        { "blanks", text("  \n ") },
        { "another document", text("<?xml version=\"1.0\"?><html><body>") },
        { "a bad value", text(xmlDocument("<integer>abc</integer>")) },
        { "a key without a value", text(xmlDocument("<dict><key>a</key></dict>")) },
        { "another binary version", otherVersion },
        { "a binary object past the end", brokenObject },
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parse(c.bytes, value));
        EXPECT_FALSE(cutShort(c.bytes));
    }
    EXPECT_FALSE(PlistValue::looksCutShort(nullptr, 0));
}

TEST(PlistValueTest, BinaryReadsEveryScalarEncoding)
{
    BinaryPlistBuilder builder;
    std::vector<size_t> items;
    items.push_back(builder.add({ 0x10, 0xFF })); // 255
    items.push_back(builder.add({ 0x11, 0xFF, 0xFE })); // 65534
    items.push_back(builder.add({ 0x12, 0x80, 0, 0, 0 })); // 2147483648
    items.push_back(builder.add({ 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE })); // -2
    items.push_back(builder.add({ 0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFD })); // -3 in sixteen bytes
    items.push_back(builder.add({ 0x22, 0x3F, 0xA0, 0, 0 })); // 1.25f
    items.push_back(builder.add({ 0x33, 0x41, 0xC2, 0x05, 0x48, 0x6B, 0x80, 0, 0 }));
    items.push_back(builder.add({ 0x08 }));
    items.push_back(builder.addString("a string longer than fifteen"));
    // U+1F600 as a surrogate pair, then a lone high surrogate.
    items.push_back(builder.add({ 0x63, 0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x00 }));
    items.push_back(builder.add({ 0x42, 0xAB, 0xCD }));
    items.push_back(builder.add({ 0x81, 0x01, 0x02 }));
    // The same object twice is shared, not a cycle.
    items.push_back(items[0]);
    // Thirteen references, under the 15 that a one-byte count allows.
    const Bytes bytes = builder.build(builder.addContainer(items));

    PlistValue value;
    ASSERT_TRUE(parse(bytes, value));
    ASSERT_EQ(items.size(), value.count());
    const char* const texts[] = { "255", "65534", "2147483648", "-2", "-3", "1.25" };
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(texts[i], value.itemAt(i).numberText()) << i;
    // Item 6 must give the same seconds as the fixture's date.
    EXPECT_EQ(604672215.0, value.itemAt(6).dateValue());
    EXPECT_FALSE(value.itemAt(7).boolValue());
    EXPECT_EQ("a string longer than fifteen", value.itemAt(8).text());
    EXPECT_EQ("\xF0\x9F\x98\x80\xEF\xBF\xBD", value.itemAt(9).text());
    EXPECT_EQ("\xAB\xCD", value.itemAt(10).text());
    // Item 11 comes back as a dictionary with a single CF$UID integer, built from its two bytes.
    ASSERT_TRUE(value.itemAt(11).isDictionary());
    EXPECT_EQ(258, value.itemAt(11).find("CF$UID")->integerValue());
    // The repeated reference gives the same value again.
    EXPECT_EQ("255", value.itemAt(12).numberText());
}

TEST(PlistValueTest, BinaryWithWiderOffsetsAndReferences)
{
    BinaryPlistBuilder builder;
    const size_t key = builder.addString("k");
    const size_t text = builder.addString("v");
    // One pair with two-byte references, matching the reference size 2 passed to build; offsets
    // take four bytes.
    const Bytes dictionary { 0xD1, 0x00, static_cast<unsigned char>(key), 0x00,
        static_cast<unsigned char>(text) };
    const Bytes bytes = builder.build(builder.add(dictionary), 4, 2);
    PlistValue value;
    ASSERT_TRUE(parse(bytes, value));
    EXPECT_EQ("v", value.find("k")->text());
}

// Each case breaks one thing of an otherwise valid file.
TEST(PlistValueTest, MalformedBinaryIsRefused)
{
    // The string a and an array holding it: 46 bytes, of which 4 are objects, then a 2-entry table
    // at offset 12 and the 32-byte trailer.
    auto valid = [] {
        BinaryPlistBuilder builder;
        const size_t a = builder.addString("a");
        return builder.build(builder.addContainer({ a }));
    };
    // Overwrites one byte counted from the end, the last byte of a trailer field.
    auto withByte = [&](size_t fromEnd, unsigned char byte) {
        Bytes bytes = valid();
        bytes[bytes.size() - fromEnd] = byte;
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes bytes = valid();
        bytes[7] = '1';
        cases.push_back({ "other version", bytes });
    }
    cases.push_back({ "header only", Bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' } });
    {
        Bytes bytes = valid();
        bytes.resize(bytes.size() - 1);
        // Dropping the final byte leaves the trailer short of 32 bytes.
        cases.push_back({ "cut trailer", bytes });
    }
    cases.push_back({ "offset size 0", withByte(kOffsetSizeAt, 0) });
    cases.push_back({ "offset size 9", withByte(kOffsetSizeAt, 9) });
    cases.push_back({ "reference size 0", withByte(kRefSizeAt, 0) });
    // Against valid's 46 bytes: 200 objects need a 200-entry table that cannot fit, top 2 is one
    // past the two objects, 240 lies past the end, and 4 falls inside the header.
    cases.push_back({ "no objects", withByte(kObjectCountAt, 0) });
    cases.push_back({ "too many objects", withByte(kObjectCountAt, 200) });
    cases.push_back({ "top past the objects", withByte(kTopObjectAt, 2) });
    cases.push_back({ "table past the end", withByte(kTableOffsetAt, 0xF0) });
    cases.push_back({ "table over the header", withByte(kTableOffsetAt, 4) });
    {
        Bytes bytes = valid();
        // The array's offset-table entry points into the table itself.
        bytes[bytes.size() - 32 - 1] = static_cast<unsigned char>(bytes.size() - 32 - 2);
        cases.push_back({ "object offset in the table", bytes });
    }
    {
        Bytes bytes = valid();
        // Offset 2 lies inside the eight-byte header.
        bytes[bytes.size() - 32 - 1] = 2;
        cases.push_back({ "object offset in the header", bytes });
    }

    // Wraps a single object as a complete file whose top is that object.
    auto single = [&](const char* name, const Bytes& object) {
        BinaryPlistBuilder builder;
        cases.push_back({ name, builder.build(builder.add(object)) });
    };
    single("string past the objects", { 0x55, 'a', 'b' });
    single("utf-16 past the objects", { 0x62, 0, 'a' });
    single("data with a huge count", { 0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    single("data with a negative count", { 0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    single("count that is not an integer", { 0x4F, 0x22, 0, 0, 0, 0 });
    single("array refs past the objects", { 0xA3, 0, 0 });
    // An array whose one reference is to itself: a cycle of one.
    single("array of itself", { 0xA1, 0 });
    // The null and fill markers are refused as values.
    single("null", { 0x00 });
    single("fill", { 0x0F });
    single("real of one byte", { 0x20, 0 });
    single("integer of 32 bytes", { 0x15, 0 });
    single("integer short", { 0x13, 0, 0 });
    // Sixteen bytes whose value needs more than 64 bits.
    single("sixteen-byte integer out of range", { 0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 });
    single("unknown marker", { 0x70 });
    single("date of four bytes", { 0x32, 0, 0, 0, 0 });
    {
        // An integer key is refused.
        BinaryPlistBuilder builder;
        const size_t key = builder.add({ 0x10, 0x01 });
        const size_t value = builder.addString("v");
        cases.push_back({ "integer key", builder.build(builder.addContainer({ key }, { value }, true)) });
    }
    {
        BinaryPlistBuilder builder;
        const size_t key = builder.addString("k");
        // Value reference 9 names neither of the two objects.
        cases.push_back({ "dictionary value ref out of range",
            builder.build(builder.addContainer({ key }, { 9 }, true)) });
    }
    {
        // a -> b -> a
        BinaryPlistBuilder builder;
        builder.add({ 0xA1, 1 });
        builder.add({ 0xA1, 0 });
        // build(0) makes the first array the top.
        cases.push_back({ "cycle through two arrays", builder.build(0) });
    }
    {
        // Two-byte references for the chain.
        BinaryPlistBuilder chain;
        size_t inner = chain.add({ 0xA0 });
        // kMaxDepth + 2 arrays around an empty one, each three bytes; two-byte references and
        // offsets keep numbers above 255 exact.
        for (int i = 0; i < PlistValue::kMaxDepth + 2; ++i)
            inner = chain.add(
                { 0xA1, static_cast<unsigned char>(inner >> 8), static_cast<unsigned char>(inner) });
        cases.push_back({ "nesting too deep", chain.build(inner, 2, 2) });
    }
    {
        // Each level holds the one below twice: a tiny file that would expand to 2^40 nodes.
        BinaryPlistBuilder builder;
        size_t inner = builder.add({ 0x10, 0x01 });
        for (int i = 0; i < 40; ++i)
            inner
                = builder.add({ 0xA2, static_cast<unsigned char>(inner), static_cast<unsigned char>(inner) });
        // The whole file is 203 bytes and must still be refused.
        cases.push_back({ "shared objects expanding without bound", builder.build(inner) });
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue value;
        EXPECT_FALSE(parse(c.bytes, value));
    }
    PlistValue value;
    // The unbroken file parses, so each failure above comes from its one change.
    EXPECT_TRUE(parse(valid(), value));
}

} // namespace
