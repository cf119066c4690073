// The document's primitive encodings and what a malformed document does to a read.
#include "BuilderFixture.h"

#include "base/LKArray.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBSequence.h"
#include "builder/LKNodeLoader.h"
#include "scene/LKNode.h"

#include <functional>
#include <vector>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// Reads what a test asks of the reader in place of the node's properties.
class ProbeLoader : public LKNodeLoader {
public:
    std::function<void(LKBReader*)> probe;
    // Overriding parseProperties stops the normal property parsing, so the raw bytes are consumed
    // only by what the probe reads; with no probe nothing is read.
    void parseProperties(LKNode*, LKNode*, LKBReader* reader) override
    {
        if (probe)
            probe(reader);
    }
};

class EncodingTest : public BuilderFixture {
protected:
    // Reads a document whose root's properties are the given bytes, handing the reader to probe.
    LKNode* readProbe(const std::vector<uint8_t>& bytes, std::function<void(LKBReader*)> probe,
        LKBReader** readerOut = nullptr)
    {
        // A fresh library per read: the first registration of a name stays in force.
        library->release();
        library = LKNodeLoaderLibrary::newDefaultLKNodeLoaderLibrary();
        library->retain();
        auto* loader = new ProbeLoader();
        loader->autorelease();
        loader->probe = std::move(probe);
        // "Probe" is registered in the fresh library, where no earlier registration of the name
        // can win over this loader.
        library->registerLKNodeLoader("Probe", loader);
        LKBNodeSpec root = nodeOf("Probe");
        // Raw properties are written as given, so the probe sees exactly the test's bytes in place
        // of an encoded property list.
        root.useRawProperties = true;
        root.rawProperties = bytes;
        LKBReader* reader = newReader();
        // readerOut lets a caller keep the reader for checks after the read.
        if (readerOut)
            *readerOut = reader;
        return read(reader, LKBDocumentWriter::write(documentOf(root)));
    }
};

TEST_F(EncodingTest, IntegersAndFloatsDecodeAsWritten)
{
    // The kind picks readFloat, unsigned readInt or signed readInt for the same bytes, as the 200
    // and 100 pair shows.
    enum Kind { kUnsigned, kSigned, kFloat };
    struct Case {
        std::vector<uint8_t> bytes;
        Kind kind;
        double expected;
    } cases[] = {
        {{0x01}, kUnsigned, 0},
        {{0x01}, kSigned, 0},
        {{0x0C}, kUnsigned, 5},
        {{0x02}, kSigned, -1},
        {{0x06}, kSigned, 1},
        {{0x80, 0x49}, kUnsigned, 200},
        {{0x80, 0x49}, kSigned, 100},
        {{0x00}, kFloat, 0.0},
        {{0x01}, kFloat, 1.0},
        {{0x02}, kFloat, -1.0},
        {{0x03}, kFloat, 0.5},
        {{0x05, 0x00, 0x00, 0xC0, 0x3F}, kFloat, 1.5},
        {{0x07, 0x00, 0x00, 0x20, 0x41}, kFloat, 10.0},
        {{0x04, 0x14}, kFloat, 2.0},
    };
    for (const Case& c : cases) {
        // -99 matches no expected value, so a probe that never ran shows as a mismatch.
        double got = -99;
        LKNode* root = readProbe(c.bytes, [&](LKBReader* reader) {
            got = c.kind == kFloat ? reader->readFloat() : reader->readInt(c.kind == kSigned);
        });
        // The node's child count follows the value: a read that consumed too much or too little fails.
        ASSERT_NE(root, nullptr) << "bytes " << int(c.bytes[0]);
        EXPECT_DOUBLE_EQ(got, c.expected) << "bytes " << int(c.bytes[0]) << " kind " << c.kind;
    }
}

TEST_F(EncodingTest, StringsCutAtTheirFirstZeroAndConsumeTheirLength)
{
    std::string got;
    // The length covers bytes past the zero: the string stops at the zero, yet all of it is
    // consumed, or the rest of the read would fail.
    LKNode* root = readProbe({0x00, 0x04, 'a', 'b', 0x00, 'c'}, [&](LKBReader* reader) { got = reader->readUTF8(); });
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(got, "ab");
    // Outside a read there is nothing to read.
    EXPECT_EQ(newReader()->readUTF8(), "");
}

TEST_F(EncodingTest, HeaderOfAPlainDocument)
{
    // A plain one-node document always starts with these six bytes; the same document must still
    // read.
    const std::vector<uint8_t> bytes = LKBDocumentWriter::write(documentOf(nodeOf("LKNode")));
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
        (std::vector<uint8_t> {0x69, 0x62, 0x6C, 0x6B, 0x0C, 0x00}));
    EXPECT_NE(read(documentOf(nodeOf("LKNode"))), nullptr);
}

TEST_F(EncodingTest, OtherVersionsAreRefusedWithAWarning)
{
    LKBDocumentSpec document = documentOf(nodeOf("LKNode"));
    // The writer puts this version into the header; the reader refuses any version other than its
    // own 5.
    document.version = 4;
    ::testing::internal::CaptureStdout();
    LKNode* root = read(document);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(log.find("WARNING! Incompatible lkbi file version (file: 4 reader: 5)"), std::string::npos) << log;
}

// Each malformed document fails the whole read: null, a log line, nothing kept.
TEST_F(EncodingTest, MalformedDocumentsFailTheWholeRead)
{
    // A valid document of a root with one child; its prefixes below become the truncated cases.
    const std::vector<uint8_t> good = LKBDocumentWriter::write(documentOf(nodeOf("LKNode", {}, {nodeOf("LKNode")})));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"wrong magic", {'b', 'l', 'k', 'i', 0x0C, 0x00, 0x01}},
        {"header only", {0x69, 0x62, 0x6C, 0x6B, 0x0C}},
        // 40 zero bits before the first one bit.
        {"long integer code", {0x69, 0x62, 0x6C, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        // One cached string of length 300 with 2 bytes left.
        {"string longer than the data", {0x69, 0x62, 0x6C, 0x6B, 0x0C, 0x00, 0x02, 0x01, 0x2C, 'a', 'b'}},
        // A string cache of 200 entries in 2 bytes.
        {"count larger than the data", {0x69, 0x62, 0x6C, 0x6B, 0x0C, 0x00, 0x80, 0x49}},
    };
    // Prefixes of length 1, 4, 7 and so on up to the full size less one; each of them must fail.
    for (size_t cut = 1; cut < good.size(); cut += 3)
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});

    LKBDocumentSpec badIndex = documentOf(nodeOf("LKNode"));
    badIndex.root.useRawProperties = true;
    badIndex.root.rawProperties = {0x01, 0x02, 0x01, 0x40}; // one property, type 0, cached name 63
    cases.push_back({"cached string outside the cache", LKBDocumentWriter::write(badIndex)});

    LKBDocumentSpec badType = documentOf(nodeOf("LKNode"));
    badType.root.useRawProperties = true;
    // One regular property of type 28, name "LKNode" (index 0), platform 0.
    LKBBitWriter typeBits;
    typeBits.uint(1);
    typeBits.uint(0);
    typeBits.uint(28);
    typeBits.uint(0);
    typeBits.byte(0);
    badType.root.rawProperties = typeBits.bytes;
    cases.push_back({"property type outside 0..27", LKBDocumentWriter::write(badType)});

    // A missing loader fails the whole read even when only a child, not the root, names that
    // class.
    cases.push_back({"class without loader below the root",
        LKBDocumentWriter::write(documentOf(nodeOf("LKNode", {}, {nodeOf("LKLabelAtlas")})))});

    // Each pass wraps the chain in one more parent, so kMaxNodeDepth + 1 passes give kMaxNodeDepth
    // + 2 levels, one past the limit.
    LKBNodeSpec deep = nodeOf("LKNode");
    for (int i = 0; i < LKBReader::kMaxNodeDepth + 1; ++i)
        deep = nodeOf("LKNode", {}, {deep});
    cases.push_back({"nodes nested too deeply", LKBDocumentWriter::write(documentOf(deep))});

    // A fresh reader per case, so one failed read cannot leave state behind for the next.
    for (const Case& c : cases) {
        LKBReader* reader = newReader();
        ::testing::internal::CaptureStdout();
        LKNode* root = read(reader, c.bytes);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(root, nullptr) << c.what;
        // Every failure is expected to write some log text; a silent null fails the case.
        EXPECT_FALSE(log.empty()) << c.what;
        // A failed read must leave the manager without a root and the reader without outlet nodes.
        EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr) << c.what;
        EXPECT_EQ(reader->getOwnerOutletNodes()->count(), 0u) << c.what;
    }
}

TEST_F(EncodingTest, DataAndValuesKeepWhatTheyWereGiven)
{
    unsigned char source[3] = {1, 2, 3};
    // LKData copies the bytes at construction: changing the source afterwards leaves its first
    // byte at 1.
    LKData* data = new LKData(source, 3);
    source[0] = 9;
    EXPECT_EQ(data->getBytes()[0], 1);
    EXPECT_EQ(data->getSize(), 3u);
    data->release();
    // A size of zero is allowed and gives an empty buffer.
    LKData* empty = new LKData(source, 0);
    EXPECT_EQ(empty->getSize(), 0u);
    empty->release();

    EXPECT_TRUE(LKBValue::create(true)->getBoolValue());
    // A value made from an int does not report true as a bool even though it is non-zero.
    EXPECT_FALSE(LKBValue::create(2)->getBoolValue());
    EXPECT_EQ(LKBValue::create(static_cast<unsigned char>(200))->getByteValue(), 200);
    EXPECT_FLOAT_EQ(LKBValue::create(2.5f)->getFloatValue(), 2.5f);
    EXPECT_STREQ(LKBValue::create("text")->getStringValue(), "text");

    LKBSequence* sequence = new LKBSequence();
    EXPECT_EQ(sequence->getDuration(), 0);
    EXPECT_STREQ(sequence->getName(), "");
    EXPECT_EQ(sequence->getSequenceId(), 0);
    EXPECT_EQ(sequence->getCallbackChannel(), nullptr);
    EXPECT_EQ(sequence->getSoundChannel(), nullptr);
    EXPECT_EQ(sequence->getChainedSequenceId(), 0);
    sequence->release();

    // The keyframe holds the value's only reference once the test releases its own.
    LKBKeyframe* keyframe = new LKBKeyframe();
    LKArray* value = new LKArray();
    value->init();
    keyframe->setValue(value);
    value->release();
    // Setting the value it already holds must not free it; a count of 1 afterwards shows the
    // keyframe still owns it once.
    keyframe->setValue(value); // the value it already holds stays alive
    EXPECT_EQ(keyframe->getValue(), value);
    EXPECT_EQ(value->retainCount(), 1u);
    keyframe->release();
}

} // namespace
