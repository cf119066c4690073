/*
 * Drives LKSAXParser over in-memory byte buffers and over files, recording each callback as one
 * line of text so that a whole parse compares as a vector. walk() builds a parser with the
 * recording delegator and checks that every callback receives the parser itself as its context.
 * Memory parses of malformed or truncated input still return true. File parses return false for
 * missing, empty or undecipherable files. The file fixture writes into a temporary folder and
 * registers it as a search path, and TearDown clears the XXTEA key and sign and purges the shared
 * file utils.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;

namespace {

// Writes each event as one line, so a whole walk compares as a list.
class RecordingDelegator : public LKSAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** attributes) override
    {
        std::string line = std::string("start ") + name;
        // attributes is a flat list of name, value pairs ended by a null name, so the loop steps
        // two entries at a time.
        for (const char** attribute = attributes; *attribute; attribute += 2)
            line += std::string(" ") + attribute[0] + "=" + attribute[1];
        record(ctx, line);
    }

    void endElement(void* ctx, const char* name) override { record(ctx, std::string("end ") + name); }

    void textHandler(void* ctx, const char* text, int length) override
    {
        // The text is not NUL-terminated, and only length bounds it.
        record(ctx, "text [" + std::string(text, static_cast<size_t>(length)) + "]");
    }

    std::vector<std::string> events;
    void* expectedContext = nullptr;

private:
    void record(void* ctx, const std::string& line)
    {
        // Every event must arrive with the parser as its context.
        EXPECT_EQ(expectedContext, ctx);
        events.push_back(line);
    }
};

using Events = std::vector<std::string>;

Events walk(const std::string& xml)
{
    LKSAXParser parser;
    // The encoding is set before any parse.
    EXPECT_TRUE(parser.init("UTF-8"));
    RecordingDelegator delegator;
    delegator.expectedContext = &parser;
    parser.setDelegator(&delegator);
    // The bytes live in a buffer of exactly their length, with no terminator after them.
    std::vector<char> bytes(xml.begin(), xml.end());
    EXPECT_TRUE(parser.parse(bytes.data(), static_cast<unsigned int>(bytes.size())));
    return delegator.events;
}

TEST(SAXParserTest, ReportsElementsAttributesAndTextInDocumentOrder)
{
    struct Case {
        const char* xml;
        Events events;
    };
    // Entities decode to their characters, including the numeric &#65; and &#x42;. The prolog,
    // DOCTYPE and comments produce no events. Whitespace is kept as written, and CDATA arrives as
    // raw text. Text split by a child element arrives as two separate text events.
    const Case cases[] = {
        { "<map a=\"1\" b=\"2\"><layer name=\"x\">data</layer></map>",
            { "start map a=1 b=2", "start layer name=x", "text [data]", "end layer", "end map" } },
        { "<a><empty/><b></b></a>", { "start a", "start empty", "end empty", "start b", "end b", "end a" } },
        { "<t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#65;&#x42;</t>",
            { "start t", "text [a & b <c> \"d\" 'e' AB]", "end t" } },
        { "<?xml version=\"1.0\"?><!DOCTYPE t><!-- note --><t><!-- inner -->x</t>",
            { "start t", "text [x]", "end t" } },
        { "<t>  two  spaces  </t>", { "start t", "text [  two  spaces  ]", "end t" } },
        { "<t><![CDATA[<raw> & text]]></t>", { "start t", "text [<raw> & text]", "end t" } },
        { "<t a=\"x &amp; y\">one<b/>two</t>",
            { "start t a=x & y", "text [one]", "start b", "end b", "text [two]", "end t" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(c.events, walk(c.xml));
    }
}

TEST(SAXParserTest, MalformedXmlStillAnswersTrue)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // The inputs are mismatched tags, an unclosed element, an unterminated attribute, bare text,
    // an unknown entity, 5000 nested openings and an embedded NUL. walk() expects true for each,
    // and the events are not checked.
    const std::string inputs[] = {
        "<a><b></a>",
        "<a>text",
        "<a x=\"1></a>",
        "no markup at all",
        "<a>&unknown;</a>",
        deep,
        std::string("<a>\0</a>", 8),
    };
    for (const std::string& xml : inputs) {
        SCOPED_TRACE(xml.substr(0, 20));
        walk(xml);
    }
    // A valid document cut short is parsed only as far as the given length.
    const std::string whole = "<a>text</a>";
    LKSAXParser parser;
    RecordingDelegator delegator;
    delegator.expectedContext = &parser;
    parser.setDelegator(&delegator);
    // The first five bytes contain a complete <a> tag, yet no event at all is reported. Zero
    // length and null data also return true without any callback.
    EXPECT_TRUE(parser.parse(whole.data(), 5));
    EXPECT_TRUE(delegator.events.empty());
    EXPECT_TRUE(parser.parse(whole.data(), 0));
    EXPECT_TRUE(parser.parse(nullptr, 10));
    EXPECT_TRUE(delegator.events.empty());
}

TEST(SAXParserTest, WithoutADelegatorNothingIsReported)
{
    LKSAXParser parser;
    const std::string xml = "<a b=\"c\">d</a>";
    // With no delegator set, parsing still succeeds.
    EXPECT_TRUE(parser.parse(xml.data(), static_cast<unsigned int>(xml.size())));
}

class SAXParserFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_temporary.path().empty());
        // The trailing slash makes the folder usable as a search path.
        m_folder = m_temporary.path() + "/";
    }

    void TearDown() override
    {
        LKXXTEAState::cleanupKeyAndSign();
        LKFileUtils::purgeFileUtils();
    }

    std::string writeFile(const std::string& name, const std::string& contents) const
    {
        return m_temporary.write(name, contents);
    }

    TemporaryFolder m_temporary;
    std::string m_folder;
};

TEST_F(SAXParserFileTest, FilesAreReadThroughTheDecipheringReader)
{
    const std::string xml = "<map><tile gid=\"3\"/></map>";
    const std::string key = "tiles";
    xxtea_long cipherLength = 0;
    // The cipher is written with the two-byte sign in front, and the same key and sign are then
    // registered. The reader thus recognises the prefix and deciphers the rest, while the plain
    // file is read as is. The caller frees the cipher with delete[].
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(xml.data()),
        static_cast<xxtea_long>(xml.size()), reinterpret_cast<const unsigned char*>(key.data()),
        static_cast<xxtea_long>(key.size()), &cipherLength);
    ASSERT_NE(nullptr, cipher);
    writeFile("signed.tmx", "XT" + std::string(reinterpret_cast<char*>(cipher), cipherLength));
    delete[] cipher;
    writeFile("plain.tmx", xml);
    LKXXTEAState::setKeyAndSign(key.data(), static_cast<int>(key.size()), "XT", 2);
    LKFileUtils::sharedFileUtils()->addSearchPath(m_folder.c_str());

    const Events expected = { "start map", "start tile gid=3", "end tile", "end map" };
    // The plain file and the signed file must produce identical events.
    for (const char* name : { "plain.tmx", "signed.tmx" }) {
        SCOPED_TRACE(name);
        LKSAXParser parser;
        RecordingDelegator delegator;
        delegator.expectedContext = &parser;
        parser.setDelegator(&delegator);
        EXPECT_TRUE(parser.parse(name));
        EXPECT_EQ(expected, delegator.events);
    }
}

TEST_F(SAXParserFileTest, MissingEmptyOrUndecipherableFilesGiveFalse)
{
    // An empty file, a sign with no cipher after it, and a sign followed by bytes not made with
    // the key each give false and no callbacks.
    writeFile("empty.xml", "");
    writeFile("sign-only.xml", "XT");
    writeFile("wrong-key.xml", "XT0123456789abcdef");
    LKXXTEAState::setKeyAndSign("key", 3, "XT", 2);
    LKFileUtils::sharedFileUtils()->addSearchPath(m_folder.c_str());
    for (const char* name : { "missing.xml", "empty.xml", "sign-only.xml", "wrong-key.xml" }) {
        SCOPED_TRACE(name);
        LKSAXParser parser;
        RecordingDelegator delegator;
        parser.setDelegator(&delegator);
        EXPECT_FALSE(parser.parse(name));
        EXPECT_TRUE(delegator.events.empty());
    }
    LKSAXParser parser;
    // A null name and a directory path both give false.
    EXPECT_FALSE(parser.parse(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(parser.parse(m_folder.c_str()));
}

} // namespace
