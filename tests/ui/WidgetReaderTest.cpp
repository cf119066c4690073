// The widget readers on single option records: binary attributes in stored order, pending values
// of the basic block, layout parameters.

#include "StudioContainerWriter.h"

#include "base/LKAutoreleasePool.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "ui/ImageView.h"
#include "ui/ImageViewReader.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/LayoutReader.h"
#include "ui/WidgetReader.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <string>
#include <vector>

using namespace lark;
using lark::extension::StudioLoader;
using lark::extension::stExpStudioNode;
using lark::test::StudioBlock;
using lark::test::writeStudioContainer;

namespace {

// One binary options record, bound for the test's life.
class BinaryOptions {
public:
    // Wraps the options under an "options" member, writes them as a stored container and reads the
    // bytes back at once; node returns the first child of the loaded root, which is the options
    // record itself.
    explicit BinaryOptions(const std::string& optionsJson)
        : m_bytes(writeStudioContainer("{\"options\":" + optionsJson + "}", StudioBlock::Stored))
    {
        EXPECT_TRUE(m_loader.ReadStudioBinBuff(m_bytes.data(), m_bytes.size()));
    }
    StudioLoader* loader() { return &m_loader; }
    const stExpStudioNode* node() { return m_loader.GetRootNode()->GetChildArray(&m_loader); }

private:
    // Declared before the loader, so the bytes exist when the constructor body reads them and are
    // destroyed only after the loader.
    std::vector<unsigned char> m_bytes;
    StudioLoader m_loader;
};

} // namespace

class WidgetReaderTest : public ::testing::Test {
protected:
    // Widgets made with create go into this pushed pool, which TearDown purges.
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }
};


TEST_F(WidgetReaderTest, BinaryCoordinatesKeepTheOtherOne)
{
    ui::Widget* widget = ui::Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setPosition(LKPoint(7, 33));
    widget->setSize(LKSize(20, 30));
    // Binary options carry numbers as text: x "5" replaces only the x of (7, 33), and width "50"
    // only the width of 20x30.
    BinaryOptions options(R"({"x":"5","width":"50"})");
    extension::WidgetReader::getInstance()->setPropsFromBinary(widget, options.loader(), options.node());
    EXPECT_TRUE(widget->getPosition().equals(LKPoint(5, 33)));
    EXPECT_TRUE(widget->getSize().equals(LKSize(50, 30)));
}

TEST_F(WidgetReaderTest, BasicBlockAppliesItsSizeAfterTheWalk)
{
    ui::ImageView* image = ui::ImageView::create();
    image->ignoreContentAdaptWithSize(false);
    // scale9Width 100 and the basic block's width 50 both state a width; the basic size is applied
    // after the other attributes are walked, so 50x40 wins.
    BinaryOptions options(R"({"scale9Enable":true,"scale9Width":100,"width":50,"height":40})");
    extension::ImageViewReader::getInstance()->setPropsFromBinary(image, options.loader(), options.node());
    EXPECT_FLOAT_EQ(image->getSize().width, 50.0f);
    EXPECT_FLOAT_EQ(image->getSize().height, 40.0f);

    // A widget that states no size keeps its own, whatever the widget read before it stated.
    ui::ImageView* next = ui::ImageView::create();
    next->ignoreContentAdaptWithSize(false);
    next->setSize(LKSize(12, 13));
    // The readers are shared instances from getInstance, so a pending size from the earlier read
    // must not leak: next states no size and keeps 12x13, not 50x40.
    BinaryOptions bare(R"({"name":"next","colorR":200})");
    extension::ImageViewReader::getInstance()->setPropsFromBinary(next, bare.loader(), bare.node());
    EXPECT_TRUE(next->getSize().equals(LKSize(12, 13)));
    EXPECT_STREQ(next->getName(), "next");
    EXPECT_EQ(int(next->getColor().r), 200);
    // Only colorR is given, yet green reads 255.
    EXPECT_EQ(int(next->getColor().g), 255) << "the begin step makes the widget white";
}

TEST_F(WidgetReaderTest, AdaptScreenDoesNotCarryToTheNextLayout)
{
    ui::Layout* first = ui::Layout::create();
    BinaryOptions adapt(R"({"adaptScreen":true})");
    // adaptScreen on the first layout must not stay pending in the shared reader; the second
    // layout, which lacks it, keeps its 11x22 size.
    extension::LayoutReader::getInstance()->setPropsFromBinary(first, adapt.loader(), adapt.node());
    ui::Layout* second = ui::Layout::create();
    second->setSize(LKSize(11, 22));
    BinaryOptions bare(R"({"name":"second"})");
    extension::LayoutReader::getInstance()->setPropsFromBinary(second, bare.loader(), bare.node());
    EXPECT_TRUE(second->getSize().equals(LKSize(11, 22)));
}

TEST_F(WidgetReaderTest, LayoutParametersOfBothKindsAndNone)
{
    const struct {
        const char* parameter;
        ui::LayoutParameterType kind;
    } cases[] = {
        { R"({"type":1,"gravity":3,"marginLeft":4})", ui::LAYOUT_PARAMETER_LINEAR },
        { R"({"type":2,"align":5,"relativeName":"a","relativeToName":"b","marginTop":6})",
          ui::LAYOUT_PARAMETER_RELATIVE },
        { R"({"type":0,"marginLeft":4})", ui::LAYOUT_PARAMETER_NONE },
        { R"({"gravity":9999,"marginLeft":4})", ui::LAYOUT_PARAMETER_NONE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        const std::string optionsJson = std::string("{\"layoutParameter\":") + c.parameter + "}";
        // Each case is read once from JSON and once from binary, and both widgets must end with
        // the same parameter.
        rapidjson::Document json;
        ASSERT_TRUE(extension::parseStudioJson(json, optionsJson.data(), optionsJson.size()));
        BinaryOptions binary(optionsJson);
        ui::Widget* fromJson = ui::Widget::create();
        ui::Widget* fromBinary = ui::Widget::create();
        extension::WidgetReader::getInstance()->setPropsFromJsonDictionary(fromJson, json);
        extension::WidgetReader::getInstance()->setPropsFromBinary(fromBinary, binary.loader(), binary.node());
        for (ui::Widget* widget : { fromJson, fromBinary }) {
            auto* linear = dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR));
            auto* relative =
                dynamic_cast<ui::RelativeLayoutParameter*>(widget->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE));
            EXPECT_EQ(linear != nullptr, c.kind == ui::LAYOUT_PARAMETER_LINEAR);
            EXPECT_EQ(relative != nullptr, c.kind == ui::LAYOUT_PARAMETER_RELATIVE);
            if (linear) {
                // The test expects gravity 3 to read as right gravity and align 5 as centre in
                // parent.
                EXPECT_EQ(linear->getGravity(), ui::LINEAR_GRAVITY_RIGHT);
                EXPECT_FLOAT_EQ(linear->getMargin().left, 4.0f);
            }
            if (relative) {
                EXPECT_EQ(relative->getAlign(), ui::RELATIVE_CENTER_IN_PARENT);
                EXPECT_STREQ(relative->getRelativeName(), "a");
                EXPECT_FLOAT_EQ(relative->getMargin().top, 6.0f);
            }
        }
    }
}

TEST_F(WidgetReaderTest, BinaryTextsConvertAsTheExporterMeantThem)
{
    const struct {
        const char* text;
        int integer;
        bool flag;
    } cases[] = { { "1", 1, true }, { "0", 0, false }, { "true", 0, false }, { "2", 2, false }, { "", 0, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(extension::WidgetReader::valueToInt(c.text), c.integer) << c.text;
        EXPECT_EQ(extension::WidgetReader::valueToBool(c.text), c.flag) << c.text;
    }
    // Float text is parsed with its fraction, so "23.9" reads as 23.9.
    EXPECT_FLOAT_EQ(extension::WidgetReader::valueToFloat("23.9"), 23.9f);
}
