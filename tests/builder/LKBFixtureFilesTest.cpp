// The documents checked in as fixtures (tests, fuzz corpus, sample) are what the writer makes of
// their specs, and read.
#include "BuilderFixture.h"

#include "builder/LKBAnimationManager.h"

#include <fstream>
#include <iterator>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// A script-controlled menu with a title, a button and a pulsing sequence: the sample's document.
LKBDocumentSpec sampleMenu()
{
    // The title is a TTF label with text, font and size, placed with position type 4.
    LKBNodeSpec title = nodeOf("LKLabelTTF",
        {prop(kTPosition, "position", lkb::position(50, 75, 4)), prop(kTText, "string", lkb::text("Scene builder")),
            prop(kTFontTTF, "fontName", lkb::text("Arial")), prop(kTFloatScale, "fontSize", lkb::floatScale(24, 0))});
    // Title and button are bound by name to member variables, each with its own target number.
    title.memberTarget = 1;
    title.memberName = "title";
    LKBNodeSpec button = nodeOf("LKControlButton",
        {prop(kTPosition, "position", lkb::position(50, 40, 4)), prop(kTString, "title|1", lkb::text("Pulse")),
            prop(kTSize, "preferedSize", lkb::size(120, 40)),
            prop(kTBlockControl, "lkControl", lkb::blockControl("onPulse", 2, 64))});
    button.memberTarget = 2;
    button.memberName = "button";
    // The scale pulses from 1 to 1.2 and back to 1 over the sequence's 1 s.
    LKBTrackSpec scale {"scale", kTScaleLock,
        {{0, 1, 0, lkb::floats({1, 1})}, {0.5f, 1, 0, lkb::floats({1.2f, 1.2f})}, {1, 1, 0, lkb::floats({1, 1})}}};
    title.animated = {{0, {scale}}};
    // The title also carries a scale property, the base value the scale track starts from.
    title.properties.push_back(prop(kTScaleLock, "scale", lkb::scaleLock(1, 1, 0)));
    LKBDocumentSpec document = documentOf(nodeOf("LKLayer",
        {prop(kTSize, "contentSize", lkb::size(100, 100, 1))}, {title, button}));
    // The document is marked script-controlled and names its controller, BuilderMenu.
    document.jsControlled = true;
    document.root.controllerName = "BuilderMenu";
    LKBSequenceSpec pulse;
    pulse.name = "pulse";
    pulse.duration = 1;
    // A "pulsed" callback at 1 s, the end of the pulse sequence.
    pulse.callbacks = {{1, "pulsed", 1}};
    document.sequences = {pulse};
    return document;
}

// A plain document with every kind of property the base loader keeps and a nested document.
LKBDocumentSpec plainProperties()
{
    LKBDocumentSpec document = documentOf(nodeOf("LKNode",
        {prop(kTPosition, "position", lkb::position(10, 20, 1)), prop(kTPoint, "anchorPoint", lkb::point(0.5f, 0.5f)),
            prop(kTInteger, "tag", lkb::integer(-3)), prop(kTFloat, "speed", lkb::floats({2.25f})),
            prop(kTCheck, "boss", lkb::check(true)), prop(kTString, "name", lkb::text("hero"))},
        {nodeOf("LKBFile", {prop(kTLKBFile, "lkbFile", lkb::text("part.lkbi"))}),
            nodeOf("LKLayerColor", {prop(kTColor3, "color", lkb::color(10, 20, 30)), prop(kTByte, "opacity", lkb::byte(99))})}));
    LKBSequenceSpec idle;
    idle.name = "idle";
    // One sound keyframe at 0.5 s plays pop.wav.
    idle.sounds = {{0.5f, "pop.wav", 1, 0, 1}};
    document.sequences = {idle};
    document.autoPlay = 0;
    return document;
}

// Reads the whole file as bytes; a missing file gives an empty vector, so the comparison fails
// instead of the test crashing.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FixtureFilesTest : public BuilderFixture {};

TEST_F(FixtureFilesTest, CheckedInDocumentsMatchTheirSpecs)
{
    // Paths from the test's working folder, tests/builder.
    struct Case {
        const char* path;
        LKBDocumentSpec spec;
    } cases[] = {
        {"../../samples/starter/res/builder/menu.lkbi", sampleMenu()},
        {"../../fuzz/corpus/lkbi_reader/menu.lkbi", sampleMenu()},
        {"../../fuzz/corpus/lkbi_reader/plain.lkbi", plainProperties()},
    };
    // part.lkbi is saved in the test folder, so the nested LKBFile reference in the plain document
    // can be loaded.
    save("part.lkbi", documentOf(nodeOf("LKNode")));
    for (const Case& c : cases) {
        // The checked-in bytes must match what the writer makes of the spec now, so a writer
        // change shows up as a mismatch here.
        const std::vector<uint8_t> expected = LKBDocumentWriter::write(c.spec);
        EXPECT_EQ(fileBytes(c.path), expected) << c.path;
        LKBReader* reader = newReader();
        // The root path points at the test folder, where part.lkbi was saved.
        reader->setLKBRootPath((folder.path() + "/").c_str());
        // The freshly written bytes are read, not the file, so a read failure is reported apart
        // from a byte mismatch.
        EXPECT_NE(read(reader, expected), nullptr) << c.path;
    }
}

} // namespace
