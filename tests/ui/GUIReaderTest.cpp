// Widget trees from JSON exports and their binary twins (made from the JSON by the test writer).

#include "SceneRenderer.h"
#include "StudioContainerWriter.h"
#include "TemporaryFolder.h"

#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "scene/LKDirector.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "studio/TimelineActionData.h"
#include "ui/Button.h"
#include "ui/GUIReader.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/UIHelper.h"
#include "ui/WidgetPropertiesReader.h"
#include "ui/WidgetReader.h"

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sstream>

using namespace lark;
using lark::extension::GUIReader;
using lark::test::StudioBlock;
using lark::test::writeStudioContainer;

namespace {

// Reads the whole file in binary mode, so the JSON reaches the container writer byte for byte.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Each test gets a temporary folder with a copy of the UI fixtures and binary twins of four
// exports; the folder is registered as a search path, so relative names such as "ui/main.json"
// resolve.
class GUIReaderTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // The fixtures are copied so that tests can write more files into the same ui folder
        // without touching the originals.
        std::filesystem::copy("fixtures/ui", folder / "ui");
        // Each export gets two twins from the same JSON, name.csb with a stored block and
        // name_z.csb with a compressed one, so a binary test can run both encodings.
        for (const char* name : { "main", "every_key", "defaults", "zero_design" }) {
            const std::string json = readText(folder / (std::string("ui/") + name + ".json"));
            writeBinary(std::string("ui/") + name + ".csb", json, StudioBlock::Stored);
            writeBinary(std::string("ui/") + name + "_z.csb", json, StudioBlock::Compressed);
        }
        // The trailing slash matters: getFilePath later returns this path followed by "ui/", as
        // the main-export test checks.
        LKFileUtils::sharedFileUtils()->addSearchPath((folder.path() + "/").c_str());
    }

    void TearDown() override
    {
        // The reader is shared and keeps the file path and the design sizes of files read; purging
        // it and the file utils lets the next test start with an empty path and without this
        // folder on the search path.
        GUIReader::purge();
        LKFileUtils::purgeFileUtils();
        SceneRendererTest::TearDown();
    }

    void writeBinary(const std::string& name, const std::string& json, StudioBlock block)
    {
        // Builds the container bytes from the JSON text and writes them into the folder under the
        // given relative name.
        const std::vector<unsigned char> bytes = writeStudioContainer(json, block);
        folder.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Both helpers go through the shared reader, so every read updates its recorded file path and
    // design sizes.
    static ui::Widget* fromJson(const char* name) { return GUIReader::shareReader()->widgetFromJsonFile(name); }
    static ui::Widget* fromBinary(const char* name) { return GUIReader::shareReader()->widgetFromBinaryFile(name); }
    // Finds a widget by name anywhere below root and casts it to T; a missing name and a widget of
    // another class both give null.
    template <typename T = ui::Widget> static T* find(ui::Widget* root, const char* name)
    {
        return dynamic_cast<T*>(ui::UIHelper::seekWidgetByName(root, name));
    }

    TemporaryFolder folder;
};


TEST_F(GUIReaderTest, VersionTextsBecomeIntegers)
{
    const struct {
        const char* text;
        int value;
    } cases[] = { { "1.0", 0 },         { "0.2.4.0", 240 }, { "0.2.5.0", 250 }, { "1.2.0.0", 1200 },
                  { "1.2.3.4", 1234 },  { "1.2.3", 0 },     { "", 0 },          { "12.3.4.5.6", 12345 },
                  { "1.2.3.45", 1275 }, { "x.y.z.w", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(GUIReader::shareReader()->getVersionInteger(c.text), c.value) << c.text;
    EXPECT_EQ(GUIReader::shareReader()->getVersionInteger(nullptr), 0);
}

TEST_F(GUIReaderTest, MainExportBuildsItsTreeAndRecordsItsDesignSize)
{
    GUIReader* reader = GUIReader::shareReader();
    // Before any read the path is empty and no design size is known for the file.
    EXPECT_EQ(reader->getFilePath(), "");
    EXPECT_TRUE(reader->getFileDesignSize("ui/main.json").equals(LKSizeZero));
    ui::Widget* root = fromJson("ui/main.json");
    ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
    // A read records the folder of the file as found through the search path.
    EXPECT_EQ(reader->getFilePath(), folder.path() + "/ui/");
    EXPECT_TRUE(reader->getFileDesignSize("ui/main.json").equals(LKSize(960, 640)));
    // Design sizes are stored under the name as it was passed, so the same file named by its full
    // path is unknown.
    EXPECT_TRUE(reader->getFileDesignSize((folder.path() + "/ui/main.json").c_str()).equals(LKSizeZero));
    EXPECT_TRUE(root->getSize().equals(LKSize(960, 640))) << "a zero-sized root takes the design size";
    EXPECT_STREQ(root->getName(), "root");

    ui::Button* ok = find<ui::Button>(root, "okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getTag(), 7);
    EXPECT_TRUE(ok->getPosition().equals(LKPoint(100, 50)));
    EXPECT_TRUE(ok->isTouchEnabled());
    // The exported action data reaches the button as a TimelineActionData user object.
    EXPECT_NE(dynamic_cast<studio::timeline::TimelineActionData*>(ok->getUserObject()), nullptr);

    ui::ListView* list = find<ui::ListView>(root, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems()->count(), 2u);
    EXPECT_STREQ(list->getItem(1)->getName(), "item2");
    EXPECT_NE(dynamic_cast<ui::Button*>(list->getItem(1)), nullptr) << "TextButton is a Button";
    ui::PageView* pages = find<ui::PageView>(root, "pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages()->count(), 2u);
    EXPECT_NE(find<ui::Label>(root, "area"), nullptr) << "TextArea is a Label";
    EXPECT_EQ(find(root, "unknown"), nullptr);
    EXPECT_EQ(find(root, "lost"), nullptr) << "a class without a widget drops its subtree";

    // The binary twins build the same tree.
    for (const char* twin : { "ui/main.csb", "ui/main_z.csb" }) {
        SCOPED_TRACE(twin);
        // Both the stored and the compressed twin must record 960 x 640 under their own names and
        // give the same list and page counts.
        ui::Widget* binary = fromBinary(twin);
        ASSERT_NE(binary, nullptr);
        EXPECT_TRUE(reader->getFileDesignSize(twin).equals(LKSize(960, 640)));
        EXPECT_TRUE(binary->getSize().equals(LKSize(960, 640)));
        ASSERT_NE(find<ui::ListView>(binary, "list"), nullptr);
        EXPECT_EQ(find<ui::ListView>(binary, "list")->getItems()->count(), 2u);
        EXPECT_EQ(find<ui::PageView>(binary, "pages")->getPages()->count(), 2u);
        EXPECT_EQ(find(binary, "lost"), nullptr);
    }
}

TEST_F(GUIReaderTest, UnreadableExportsGiveNull)
{
    folder.write("ui/empty.json", "");
    folder.write("ui/broken.json", "{\"version\":\"1.2.0.0\",");
    folder.write("ui/notree.json", "{\"version\":\"1.2.0.0\",\"designWidth\":10,\"designHeight\":10}");
    writeBinary("ui/noversion.csb", R"({"designWidth":10,"designHeight":10,"widgetTree":{"classname":"Panel"}})",
                StudioBlock::Stored);
    writeBinary("ui/early.csb",
                R"({"version":"0.2.4.0","designWidth":10,"designHeight":10,"widgetTree":{"classname":"Panel"}})",
                StudioBlock::Stored);
    // The compressed container of main.json is written one byte short, so a truncated compressed
    // block must be refused; the 40 bytes of 'x' form no container at all.
    const std::vector<unsigned char> main = writeStudioContainer(readText(folder / "ui/main.json"),
                                                                 StudioBlock::Compressed);
    folder.write("ui/cut.csb", std::string(main.begin(), main.end() - 1));
    folder.write("ui/short.csb", std::string(40, 'x'));

    // Only a file that cannot be read, or reads as empty, is checked for the "read json file"
    // line; the other failures are checked for null only.
    for (const char* name : { "ui/missing.json", "ui/empty.json" }) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(fromJson(name), nullptr) << name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("read json file[") + name + "] error!\n");
    }
    EXPECT_EQ(fromJson("ui/broken.json"), nullptr);
    EXPECT_EQ(fromJson("ui/notree.json"), nullptr);
    for (const char* name : { "ui/missing.csb", "ui/noversion.csb", "ui/early.csb", "ui/cut.csb", "ui/short.csb" })
        EXPECT_EQ(fromBinary(name), nullptr) << name;
}

TEST_F(GUIReaderTest, DesignSizeThatIsNotPositiveTakesTheWindowSize)
{
    // Taken before any read, to compare with the design size recorded for both zero_design files.
    const LKSize window = director->getWinSize();
    ::testing::internal::CaptureStdout();
    ui::Widget* root = fromJson("ui/zero_design.json");
    // A design size of zero or less is reported by the JSON reader, which then records the window
    // size in its place.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Read design size error!\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(GUIReader::shareReader()->getFileDesignSize("ui/zero_design.json").equals(window));
    // The root is still built, at 0 x 300, not at the window size.
    EXPECT_TRUE(root->getSize().equals(LKSize(0, 300)));

    ::testing::internal::CaptureStdout();
    ASSERT_NE(fromBinary("ui/zero_design.csb"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the binary reader says nothing";
    EXPECT_TRUE(GUIReader::shareReader()->getFileDesignSize("ui/zero_design.csb").equals(window));

    // The exporter writes the design size first; stated after the tree, it comes too late.
    writeBinary("ui/late.csb",
                R"({"version":"1.2.0.0","widgetTree":{"classname":"Panel","options":{"width":5,"height":5}},
                    "designWidth":960,"designHeight":640})",
                StudioBlock::Stored);
    // The file still builds; only the recorded design size falls back to the window, as it did for
    // a non-positive one.
    ASSERT_NE(fromBinary("ui/late.csb"), nullptr);
    EXPECT_TRUE(GUIReader::shareReader()->getFileDesignSize("ui/late.csb").equals(window));
}

TEST_F(GUIReaderTest, JsonAndBinaryKeepTheirOwnDefaults)
{
    // The same export is read both ways; the table then holds, per widget and property, the value
    // each reader gives, and the two often differ.
    ui::Widget* json = fromJson("ui/defaults.json");
    ui::Widget* binary = fromBinary("ui/defaults.csb");
    ASSERT_NE(json, nullptr);
    ASSERT_NE(binary, nullptr);
    const std::string folderPath = folder.path() + "/ui/";
    using Getter = std::function<std::string(ui::Widget*)>;
    // Each getter returns text so one table type can hold numbers, points, sizes, colours and
    // strings; colour channels are widened to int so they print as numbers.
    auto text = [](auto value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    auto point = [&](const LKPoint& p) { return text(p.x) + "," + text(p.y); };
    auto size = [&](const LKSize& s) { return text(s.width) + "x" + text(s.height); };
    auto rgb = [&](const lkColor3B& c) { return text(int(c.r)) + "," + text(int(c.g)) + "," + text(int(c.b)); };
    // Where a binary value is taken from a newly created widget, the binary reader is expected to
    // leave that property at the class default; the image's binary size is read from the binary
    // tree itself, so only its JSON value is pinned.
    const struct {
        const char* widget;
        const char* what;
        Getter get;
        std::string jsonValue;
        std::string binaryValue;
    } cases[] = {
        { "layout", "colour type",
            [&](ui::Widget* w) { return text(static_cast<ui::Layout*>(w)->getBackGroundColorType()); }, "1",
            "0" },
        { "layout", "background opacity",
            [&](ui::Widget* w) {
                return text(int(static_cast<ui::Layout*>(w)->getBackGroundColorOpacity()));
            },
            "100", "0" },
        { "layout", "colour vector",
            [&](ui::Widget* w) { return point(static_cast<ui::Layout*>(w)->getBackGroundColorVector()); },
            "0,-0.5", "0,0" },
        { "layout", "background colour",
            [&](ui::Widget* w) { return rgb(static_cast<ui::Layout*>(w)->getBackGroundColor()); },
            "150,200,255", "0,0,0" },
        { "layout", "gradient end",
            [&](ui::Widget* w) { return rgb(static_cast<ui::Layout*>(w)->getBackGroundEndColor()); },
            "150,200,255", "0,0,0" },
        { "list", "background colour",
            [&](ui::Widget* w) { return rgb(static_cast<ui::Layout*>(w)->getBackGroundColor()); },
            "150,150,255", "0,0,0" },
        { "layout", "anchor", [&](ui::Widget* w) { return point(w->getAnchorPoint()); }, "0,0",
            point(ui::Layout::create()->getAnchorPoint()) },
        { "button", "anchor", [&](ui::Widget* w) { return point(w->getAnchorPoint()); }, "0.5,0.5",
            point(ui::Button::create()->getAnchorPoint()) },
        { "bar", "percent",
            [&](ui::Widget* w) { return text(static_cast<ui::LoadingBar*>(w)->getPercent()); }, "100", "0" },
        { "slider", "nine-slice width", [&](ui::Widget* w) { return text(w->getSize().width); }, "290", "0" },
        { "image", "nine-slice size", [&](ui::Widget* w) { return size(w->getSize()); }, "80x80",
            size(binary ? find(binary, "image")->getSize() : LKSizeZero) },
        { "image", "cap insets",
            [&](ui::Widget* w) {
                const LKRect& r = static_cast<ui::ImageView*>(w)->getCapInsets();
                return point(r.origin) + " " + size(r.size);
            },
            "0,0 1x1", "0,0 0x0" },
        { "layout", "cap insets",
            [&](ui::Widget* w) {
                const LKRect& r = static_cast<ui::Layout*>(w)->getBackGroundImageCapInsets();
                return point(r.origin) + " " + size(r.size);
            },
            "0,0 1x1", "0,0 0x0" },
        { "button", "cap insets",
            [&](ui::Widget* w) {
                const LKRect& r = static_cast<ui::Button*>(w)->getCapInsetNormalRenderer();
                return point(r.origin) + " " + size(r.size);
            },
            "0,0 0x0", "0,0 0x0" },
        { "scroll", "inner size",
            [&](ui::Widget* w) { return size(static_cast<ui::ScrollView*>(w)->getInnerContainerSize()); },
            "200x200", "0x0" },
        { "scroll", "direction 2.7",
            [&](ui::Widget* w) { return text(static_cast<ui::ScrollView*>(w)->getDirection()); }, "2", "2" },
        { "list", "direction",
            [&](ui::Widget* w) { return text(static_cast<ui::ListView*>(w)->getDirection()); }, "2",
            text(ui::ListView::create()->getDirection()) },
        { "list", "gravity", [&](ui::Widget* w) { return text(static_cast<ui::ListView*>(w)->getGravity()); },
            "3", text(ui::ListView::create()->getGravity()) },
        { "label", "text",
            [&](ui::Widget* w) { return std::string(static_cast<ui::Label*>(w)->getStringValue()); },
            "Text Label", ui::Label::create()->getStringValue() },
        { "label", "font size",
            [&](ui::Widget* w) { return text(static_cast<ui::Label*>(w)->getFontSize()); }, "20",
            text(ui::Label::create()->getFontSize()) },
        { "label", "font", [&](ui::Widget* w) { return static_cast<ui::Label*>(w)->getFontName(); },
            "微软雅黑", ui::Label::create()->getFontName() },
        { "ttf", "font", [&](ui::Widget* w) { return static_cast<ui::Label*>(w)->getFontName(); },
            folderPath + "Fancy.tTf", folderPath + "Fancy.tTf" },
        { "system", "font", [&](ui::Widget* w) { return static_cast<ui::Label*>(w)->getFontName(); }, "Arial",
            folderPath + "Arial" },
        { "button", "title size",
            [&](ui::Widget* w) { return text(static_cast<ui::Button*>(w)->getTitleFontSize()); }, "14",
            text(ui::Button::create()->getTitleFontSize()) },
        { "atlas", "string",
            [&](ui::Widget* w) { return std::string(static_cast<ui::LabelAtlas*>(w)->getStringValue()); },
            "0123456789", ui::LabelAtlas::create()->getStringValue() },
        { "atlas", "size", [&](ui::Widget* w) { return size(w->getContentSize()); }, "240x32",
            size(ui::LabelAtlas::create()->getContentSize()) },
        { "field", "place holder",
            [&](ui::Widget* w) { return std::string(static_cast<ui::TextField*>(w)->getPlaceHolder()); },
            "inputs words here", ui::TextField::create()->getPlaceHolder() },
        { "field", "max length",
            [&](ui::Widget* w) { return text(static_cast<ui::TextField*>(w)->getMaxLength()); },
            text(ui::TextField::create()->getMaxLength()), "5" },
        { "wordy", "visible", [&](ui::Widget* w) { return text(w->isVisible()); }, "0", "0" },
    };
    // SCOPED_TRACE names the widget and property in any failure; the ASSERTs end the test at the
    // first widget missing from either tree.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + c.what);
        ui::Widget* fromJsonTree = find(json, c.widget);
        ui::Widget* fromBinaryTree = find(binary, c.widget);
        ASSERT_NE(fromJsonTree, nullptr);
        ASSERT_NE(fromBinaryTree, nullptr);
        EXPECT_EQ(c.get(fromJsonTree), c.jsonValue) << "JSON";
        EXPECT_EQ(c.get(fromBinaryTree), c.binaryValue) << "binary";
    }
}

TEST_F(GUIReaderTest, BinaryTwinStatingEveryKeyBuildsTheSameTree)
{
    // Here the two readers must agree on every widget, compared pair by pair across the two trees.
    ui::Widget* json = fromJson("ui/every_key.json");
    ASSERT_NE(json, nullptr);
    for (const char* twin : { "ui/every_key.csb", "ui/every_key_z.csb" }) {
        SCOPED_TRACE(twin);
        ui::Widget* binary = fromBinary(twin);
        ASSERT_NE(binary, nullptr);
        // Depth first over both trees at once.
        std::vector<std::pair<ui::Widget*, ui::Widget*>> pending { { json, binary } };
        int compared = 0;
        while (!pending.empty()) {
            auto [a, b] = pending.back();
            pending.pop_back();
            SCOPED_TRACE(a->getName());
            ++compared;
            // typeid on the dereferenced pointers compares dynamic classes, so a Label in one tree
            // against a Button in the other fails here.
            EXPECT_EQ(typeid(*a), typeid(*b));
            EXPECT_STREQ(a->getName(), b->getName());
            EXPECT_EQ(a->getTag(), b->getTag());
            EXPECT_TRUE(a->getSize().equals(b->getSize()))
                << a->getSize().width << "x" << a->getSize().height << " against " << b->getSize().width << "x"
                << b->getSize().height;
            EXPECT_TRUE(a->getPosition().equals(b->getPosition()));
            EXPECT_EQ(a->isVisible(), b->isVisible());
            // ASSERT stops the walk at the first count mismatch, because the loop below indexes
            // both child lists with the same i.
            ASSERT_EQ(a->getChildrenCount(), b->getChildrenCount());
            for (unsigned i = 0; i < a->getChildrenCount(); ++i) {
                auto* childA = dynamic_cast<ui::Widget*>(a->getChildren()->objectAtIndex(i));
                auto* childB = dynamic_cast<ui::Widget*>(b->getChildren()->objectAtIndex(i));
                // A pair is followed only when both children are widgets; other children are
                // skipped on both sides.
                if (childA && childB)
                    pending.push_back({ childA, childB });
            }
        }
        // The count guards against a walk that ends early, such as on an empty tree, and passes
        // with little compared.
        EXPECT_GE(compared, 18) << "every widget of the export was compared";
    }
}

TEST_F(GUIReaderTest, EarlyExportsUseTheirOwnClassTable)
{
    ui::Widget* root = fromJson("ui/early.json");
    ASSERT_NE(root, nullptr);
    // Under this export the widget named "drag" must come out as a ScrollView.
    ui::ScrollView* drag = find<ui::ScrollView>(root, "drag");
    ASSERT_NE(drag, nullptr) << "DragPanel is a ScrollView";
    EXPECT_TRUE(drag->getInnerContainerSize().equals(LKSize(300, 400)));
    EXPECT_EQ(find(root, "list"), nullptr) << "early exports have no list view";
    ui::Widget* local = find(root, "local");
    ASSERT_NE(local, nullptr);
    // Under this export "local" is scaled on Y only: 2 on Y, 1 on X.
    EXPECT_FLOAT_EQ(local->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(local->getScaleX(), 1.0f);
    const lkColor3B color = local->getColor();
    EXPECT_EQ(int(color.r), 255);
    EXPECT_EQ(int(color.g), 10);
    EXPECT_EQ(int(color.b), 255);
    EXPECT_NE(find<ui::Button>(root, "merged"), nullptr);
    ui::LabelAtlas* atlas = find<ui::LabelAtlas>(root, "atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getStringValue(), "12");
    // "12" is two characters over 48 x 32, so 24 wide each.
    EXPECT_TRUE(atlas->getContentSize().equals(LKSize(48, 32)));
}

// The current property reader's own per-class setters, called straight, apart from a tree build.
TEST_F(GUIReaderTest, OwnPerClassSettersApplyOptionsStraight)
{
    using Reader = extension::WidgetPropertiesReader0300;
    using Setter = void (Reader::*)(ui::Widget*, const rapidjson::Value&);
    // The same text helper as in the defaults test, redefined since lambdas are local to their
    // test.
    auto text = [](auto value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    auto size = [&](const LKSize& s) { return text(s.width) + "x" + text(s.height); };
    // Gives a widget a custom 10 x 10 size and scale X 2 before the setter runs, so a case can
    // show which of these the setter leaves alone: the common-keys case expects 10x10 and scale 2
    // despite width 50 and height 40.
    auto sized = [](ui::Widget* widget) {
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(LKSize(10, 10));
        widget->setScaleX(2);
        return widget;
    };
    // The window size is what a layout with adaptScreen set takes, whatever width it states.
    const LKSize window = LKDirector::sharedDirector()->getWinSize();
    // Each case names a setter by member pointer, builds a fresh widget, gives the options text
    // and compares a one-line text summary of the result.
    const struct {
        const char* what;
        Setter setter;
        std::function<ui::Widget*()> make;
        const char* options;
        std::function<std::string(ui::Widget*)> get;
        std::string expected;
    } cases[] = {
        { "common keys leave out the size, the timeline data and a missing scale", &Reader::setPropsForWidgetFromJsonDictionary,
          [&] { return sized(ui::Widget::create()); }, R"({"width":50,"height":40,"tag":7,"x":3,"actionTag":9})",
          [&](ui::Widget* w) { return size(w->getSize()) + " " + text(w->getTag()) + " " + w->getName() + " " + text(w->getPosition().x) + " " + text(w->getScaleX()) + " " + text(w->getUserObject() != nullptr); },
          "10x10 7 default 3 2 0" },
        { "colour keys of the early reader", &Reader::setColorPropsForWidgetFromJsonDictionary,
          [] { return ui::Layout::create(); }, R"({"opacity":300,"colorR":1})",
          [&](ui::Widget* w) { return text(int(w->getOpacity())) + " " + text(int(w->getColor().r)) + "," + text(int(w->getColor().g)) + " " + text(w->getAnchorPoint().x); },
          "44 1,255 0" },
        { "button images, nine-slice size and title", &Reader::setPropsForButtonFromJsonDictionary,
          [&] { return sized(ui::Button::create()); },
          R"({"scale9Enable":true,"normalData":{"resourceType":0,"path":"ui/button.png"},"scale9Width":60,"scale9Height":30,"text":"Go","fontSize":18})",
          [&](ui::Widget* w) { auto* b = static_cast<ui::Button*>(w); return text(b->isScale9Enabled()) + " " + size(w->getSize()) + " " + b->getTitleText() + " " + text(b->getTitleFontSize()); },
          "1 60x30 Go 18" },
        { "image view without the nine-slice key", &Reader::setPropsForImageViewFromJsonDictionary,
          [] { auto* i = ui::ImageView::create(); i->setScale9Enabled(true); return i; },
          R"({"fileNameData":{"resourceType":0,"path":"ui/button.png"}})",
          [&](ui::Widget* w) { return text(static_cast<ui::ImageView*>(w)->isScale9Enabled()) + " " + size(w->getContentSize()); },
          "0 16x16" },
        { "atlas label with every key", &Reader::setPropsForLabelAtlasFromJsonDictionary,
          [] { return ui::LabelAtlas::create(); },
          R"({"stringValue":"42","charMapFile":"","itemWidth":24,"itemHeight":32,"startCharMap":"0","charMapFileData":{"resourceType":0,"path":"ui/digits.png"}})",
          [&](ui::Widget* w) { return std::string(static_cast<ui::LabelAtlas*>(w)->getStringValue()) + " " + size(w->getContentSize()); },
          "42 48x32" },
        { "atlas label with an item width of 0 keeps its text", &Reader::setPropsForLabelAtlasFromJsonDictionary,
          [] { return ui::LabelAtlas::create(); },
          R"({"stringValue":"42","charMapFile":"","itemWidth":0,"itemHeight":32,"startCharMap":"0","charMapFileData":{"resourceType":0,"path":"ui/digits.png"}})",
          [&](ui::Widget* w) { return std::string(static_cast<ui::LabelAtlas*>(w)->getStringValue()); }, "" },
        { "label keys of the early reader", &Reader::setPropsForLabelFromJsonDictionary,
          [] { return ui::Label::create(); }, R"({"text":"hi","fontSize":30})",
          [&](ui::Widget* w) { return std::string(static_cast<ui::Label*>(w)->getStringValue()) + " " + text(static_cast<ui::Label*>(w)->getFontSize()); },
          "hi 30" },
        { "text field keys of the early reader", &Reader::setPropsForTextFieldFromJsonDictionary,
          [] { return ui::TextField::create(); }, R"({"placeHolder":"p","maxLengthEnable":true,"maxLength":4})",
          [&](ui::Widget* w) { return std::string(static_cast<ui::TextField*>(w)->getPlaceHolder()) + " " + text(static_cast<ui::TextField*>(w)->getMaxLength()); },
          "p 4" },
        { "loading bar", &Reader::setPropsForLoadingBarFromJsonDictionary,
          [] { return ui::LoadingBar::create(); }, R"({"textureData":{"resourceType":0,"path":"ui/button.png"},"direction":1,"percent":40})",
          [&](ui::Widget* w) { return text(static_cast<ui::LoadingBar*>(w)->getDirection()) + " " + text(static_cast<ui::LoadingBar*>(w)->getPercent()); },
          "1 40" },
        { "slider", &Reader::setPropsForSliderFromJsonDictionary,
          [] { return ui::Slider::create(); }, R"({"percent":30,"ballNormalData":{"resourceType":5,"path":"x"}})",
          [&](ui::Widget* w) { return text(static_cast<ui::Slider*>(w)->getPercent()); }, "30" },
        { "layout adapted to the screen, its type last", &Reader::setPropsForLayoutFromJsonDictionary,
          [] { return ui::Layout::create(); }, R"({"adaptScreen":true,"width":5,"layoutType":1,"backGroundImageData":{"resourceType":7}})",
          [&](ui::Widget* w) { return size(w->getSize()) + " " + text(static_cast<ui::Layout*>(w)->getLayoutType()); },
          size(window) + " 1" },
        { "page view is the layout setter", &Reader::setPropsForPageViewFromJsonDictionary,
          [] { return ui::PageView::create(); }, R"({"width":30,"height":20})",
          [&](ui::Widget* w) { return size(w->getSize()); }, "30x20" },
        { "scroll view", &Reader::setPropsForScrollViewFromJsonDictionary,
          [] { return ui::ScrollView::create(); }, R"({"width":30,"height":20,"innerWidth":300,"innerHeight":400,"direction":2})",
          [&](ui::Widget* w) { auto* v = static_cast<ui::ScrollView*>(w); return size(v->getInnerContainerSize()) + " " + text(v->getDirection()); },
          "300x400 2" },
        { "list view", &Reader::setPropsForListViewFromJsonDictionary,
          [] { return ui::ListView::create(); }, R"({"width":30,"height":20,"direction":1.7,"gravity":1,"itemMargin":5})",
          [&](ui::Widget* w) { auto* l = static_cast<ui::ListView*>(w); return text(l->getDirection()) + " " + text(l->getGravity()) + " " + text(l->getItemsMargin()); },
          "1 1 5" },
        { "a setter given another class applies the common keys only", &Reader::setPropsForButtonFromJsonDictionary,
          [] { return ui::Label::create(); }, R"({"name":"n","text":"t"})",
          [&](ui::Widget* w) { return std::string(w->getName()) + "[" + static_cast<ui::Label*>(w)->getStringValue() + "]"; },
          "n[]" },
    };
    Reader* reader = new Reader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rapidjson::Document options;
        // Each options string must parse as studio JSON first; a parse failure ends the test
        // before any setter runs.
        ASSERT_TRUE(extension::parseStudioJson(options, c.options, strlen(c.options)));
        ui::Widget* widget = c.make();
        (reader->*c.setter)(widget, options);
        // Worked values from the table: opacity 300 reads back as 44; "42" with 24 x 32 items is 2
        // × 24 = 48 wide and 32 high, while an item width of 0 leaves the string empty; list
        // direction 1.7 reads back as 1; a ball image of resource type 5 does not stop percent 30
        // from applying.
        EXPECT_EQ(c.get(widget), c.expected);
    }
    // The reader was made with new and is released here, once all cases have run.
    reader->release();
}
