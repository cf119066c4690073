// Typed properties, the loader library and what each class loader does with its properties.
#include "BuilderFixture.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBSequence.h"
#include "builder/LKClassLoaders.h"
#include "controls/LKControlButton.h"
#include "controls/LKScale9Sprite.h"
#include "nodes/LKMenuItem.h"
#include "scene/LKLayer.h"

#include <typeinfo>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

class PropertiesTest : public BuilderFixture {};

// A root of the given size with one child holding the properties.
LKBDocumentSpec inContainer(float width, float height, LKBNodeSpec child)
{
    return documentOf(nodeOf("LKNode", {prop(kTSize, "contentSize", lkb::size(width, height))}, {std::move(child)}));
}

TEST_F(PropertiesTest, PositionsFollowTheirType)
{
    struct Case {
        int type;
        float x, y;
        float ex, ey;
    } cases[] = {
        {0, 10, 20, 10, 20},
        {1, 10, 20, 10, 30},
        {2, 10, 20, 90, 30},
        {3, 10, 20, 90, 20},
        {4, 33.3f, 50, 33, 25},
        {5, 10, 20, 20, 40},
        {9, 10, 20, 0, 0},
    };
    // With a resolution scale of 2, type 5 doubles both coordinates: 10,20 becomes 20,40.
    LKBReader::setResolutionScale(2);
    // Worked cases in the 100×50 parent: type 1 gives y = 50 − 20 = 30, type 2 gives x = 100 − 10
    // = 90 as well, type 3 only x = 90, type 4 turns y 50 into 25, half the height, and unknown
    // type 9 leaves the node at 0,0.
    for (const Case& c : cases) {
        LKNode* node = childOf(read(inContainer(100, 50, nodeOf("LKNode", {prop(kTPosition, "position", lkb::position(c.x, c.y, c.type))}))));
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_FLOAT_EQ(node->getPosition().x, c.ex) << c.type;
        EXPECT_FLOAT_EQ(node->getPosition().y, c.ey) << c.type;
    }
}

TEST_F(PropertiesTest, SizesFollowTheirType)
{
    struct Case {
        int type;
        float ew, eh;
    } cases[] = {{0, 30, 40}, {1, 30, 20}, {2, 70, 10}, {3, 30, 40}, {4, 30, 20}, {5, 60, 80}, {7, 30, 40}};
    // Type 2 subtracts from the parent, 100 − 30 = 70 and 50 − 40 = 10; type 5 doubles by the
    // scale of 2 to 60,80; unknown type 7 keeps 30,40, unlike an unknown position type.
    LKBReader::setResolutionScale(2);
    for (const Case& c : cases) {
        LKNode* node = childOf(read(inContainer(100, 50, nodeOf("LKNode", {prop(kTSize, "contentSize", lkb::size(30, 40, c.type))}))));
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_FLOAT_EQ(node->getContentSize().width, c.ew) << c.type;
        EXPECT_FLOAT_EQ(node->getContentSize().height, c.eh) << c.type;
    }
}

TEST_F(PropertiesTest, ScaleLockScalesTheNodeButRecordsTheDocumentValue)
{
    // Scale lock type 1 multiplies by the resolution scale, so scale 1 becomes 2 on the node.
    LKBReader::setResolutionScale(2);
    LKBNodeSpec root = nodeOf("LKNode", {prop(kTScaleLock, "scale", lkb::scaleLock(1, 1, 1))});
    LKBTrackSpec track {"scale", kTScaleLock, {{0, 1, 0, lkb::floats({1, 1})}}};
    root.animated = {{0, {track}}};
    LKBReader* reader = newReader();
    LKNode* node = read(reader, LKBDocumentWriter::write(documentOf(root)));
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2);
    // The recorded base value is the document's own triple of x, y and type (1, 1, 1), not the
    // scaled node value, so tracks can apply the scaling themselves.
    auto* base = dynamic_cast<LKArray*>(reader->getAnimationManager()->getBaseValue(node, "scale"));
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->count(), 3u);
    EXPECT_FLOAT_EQ(static_cast<LKBValue*>(base->objectAtIndex(0))->getFloatValue(), 1);
    EXPECT_FLOAT_EQ(static_cast<LKBValue*>(base->objectAtIndex(1))->getFloatValue(), 1);
    EXPECT_EQ(static_cast<LKBValue*>(base->objectAtIndex(2))->getIntValue(), 1);
}

TEST_F(PropertiesTest, PlatformByteTwoConsumesTheValueOnly)
{
    // Platform 2 properties are read but not applied, so rotation stays 0 and visible stays true;
    // the tag, platform 1, still comes through, which shows the skipped values were consumed.
    LKNode* node = read(documentOf(nodeOf("LKNode",
        {prop(kTDegrees, "rotation", lkb::floats({45}), 2), prop(kTInteger, "tag", lkb::integer(7), 1),
            prop(kTCheck, "visible", lkb::check(false), 2)})));
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getRotation(), 0);
    EXPECT_EQ(node->getTag(), 7);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(PropertiesTest, BasePropertiesAndUnknownNames)
{
    ::testing::internal::CaptureStdout();
    // Known base names are applied; unknown ones, of any type, are logged one by one while the
    // read still succeeds.
    LKNode* node = read(documentOf(nodeOf("LKNode",
        {prop(kTPoint, "anchorPoint", lkb::point(0.5f, 1)), prop(kTDegrees, "rotationX", lkb::floats({10})),
            prop(kTFloatXY, "skew", lkb::floats({3, 4})), prop(kTCheck, "ignoreAnchorPointForPosition", lkb::check(true)),
            prop(kTByte, "mystery", lkb::byte(1)), prop(kTColor4FVar, "tint", lkb::floats({1, 1, 1, 1, 0, 0, 0, 0}))})));
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().y, 1);
    EXPECT_FLOAT_EQ(node->getRotationX(), 10);
    EXPECT_FLOAT_EQ(node->getSkewX(), 3);
    EXPECT_FLOAT_EQ(node->getSkewY(), 4);
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    EXPECT_NE(log.find("Unexpected property: 'mystery'!"), std::string::npos) << log;
    EXPECT_NE(log.find("Unexpected property: 'tint'!"), std::string::npos) << log;
}

TEST_F(PropertiesTest, CustomPropertiesLastUntilTheNextNode)
{
    // The loader is shared by every read through this library, so its custom properties belong to
    // the last node it loaded.
    LKNodeLoader* loader = library->getLKNodeLoader("LKNode");
    LKNode* root = read(documentOf(nodeOf("LKNode",
        {prop(kTInteger, "lives", lkb::integer(3)), prop(kTFloat, "speed", lkb::floats({1.5f})),
            prop(kTCheck, "boss", lkb::check(true)), prop(kTString, "name", lkb::text("Ann"))})));
    ASSERT_NE(root, nullptr);
    LKDictionary* custom = loader->getCustomProperties();
    // Integer, float, check and string properties with names the base loader does not know are
    // kept as custom values instead of being logged.
    ASSERT_EQ(custom->count(), 4u);
    EXPECT_EQ(static_cast<LKBValue*>(custom->objectForKey("lives"))->getIntValue(), 3);
    EXPECT_FLOAT_EQ(static_cast<LKBValue*>(custom->objectForKey("speed"))->getFloatValue(), 1.5f);
    EXPECT_TRUE(static_cast<LKBValue*>(custom->objectForKey("boss"))->getBoolValue());
    EXPECT_STREQ(static_cast<LKBValue*>(custom->objectForKey("name"))->getStringValue(), "Ann");
    // Loading the next node empties the same dictionary in place; the pointer taken earlier now
    // shows 0 entries.
    loader->loadLKNode(nullptr, newReader());
    EXPECT_EQ(custom->count(), 0u);
}

TEST_F(PropertiesTest, TheLibraryKnowsTheFourteenClassesAndKeepsFirstRegistrations)
{
    const char* names[] = {"LKNode", "LKLayer", "LKLayerColor", "LKLayerGradient", "LKSprite", "LKLabelBMFont",
        "LKLabelTTF", "LKScale9Sprite", "LKScrollView", "LKBFile", "LKMenu", "LKMenuItemImage", "LKControlButton",
        "LKParticleSystemQuad"};
    const auto& loaders = library->getLoaders();
    // getLoaders lists loaders in registration order, so each index must hold the name given at
    // that place.
    ASSERT_EQ(loaders.size(), 14u);
    for (size_t i = 0; i < loaders.size(); ++i)
        EXPECT_EQ(loaders[i].first, names[i]);
    EXPECT_EQ(typeid(*library->getLKNodeLoader("LKLayer")), typeid(LKLayerLoader));
    EXPECT_EQ(library->getLKNodeLoader("LKLabelAtlas"), nullptr);
    LKNodeLoader* first = library->getLKNodeLoader("LKSprite");
    // A second registration under a taken name is ignored, so the first loader stays.
    library->registerLKNodeLoader("LKSprite", LKNodeLoader::loader());
    EXPECT_EQ(library->getLKNodeLoader("LKSprite"), first);

    ::testing::internal::CaptureStdout();
    // A document whose root names a class without a loader gives null and a log line.
    EXPECT_EQ(read(documentOf(nodeOf("LKLabelAtlas"))), nullptr);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no corresponding node loader for LKLabelAtlas"), std::string::npos) << log;
}

TEST_F(PropertiesTest, ButtonTitlesGoToTheirControlStates)
{
    // The number after "title|" picks the control state: 1 lands in state 1 and 3 in state 4.
    auto* button = dynamic_cast<LKControlButton*>(read(documentOf(nodeOf("LKControlButton",
        {prop(kTString, "title|1", lkb::text("Go")), prop(kTString, "title|3", lkb::text("Off")),
            prop(kTSize, "preferedSize", lkb::size(80, 30)), prop(kTCheck, "enabled", lkb::check(false))}))));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getTitleForState(4), nullptr);
    EXPECT_STREQ(button->getTitleForState(4)->getCString(), "Off");
    EXPECT_STREQ(button->getTitleForState(1)->getCString(), "Go");
    EXPECT_FLOAT_EQ(button->getPreferredSize().width, 80);
    EXPECT_FALSE(button->isEnabled());
}

// A loader of plain menu items, which the default library does not register.
class PlainItemLoader : public LKMenuItemLoader {
protected:
    // Creates a plain menu item, so the menu item loader's handling can be seen apart from the
    // image item's.
    LKNode* createLKNode(LKNode*, LKBReader*) override { return LKMenuItem::create(); }
};

TEST_F(PropertiesTest, MenuItemChecks)
{
    auto* plain = new PlainItemLoader();
    plain->autorelease();
    library->registerLKNodeLoader("PlainItem", plain);

    // The image item loader applies zoomOnTouchDown itself, so nothing reaches its custom
    // properties.
    auto* image = dynamic_cast<LKMenuItemImage*>(read(documentOf(nodeOf("LKMenuItemImage",
        {prop(kTCheck, "isEnabled", lkb::check(false)), prop(kTCheck, "zoomOnTouchDown", lkb::check(true))}))));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isEnabled());
    EXPECT_TRUE(image->getIsScale());
    EXPECT_EQ(library->getLKNodeLoader("LKMenuItemImage")->getCustomProperties()->count(), 0u);

    // The plain item still applies isEnabled, but zoomOnTouchDown is not applied and ends up as
    // the only custom property.
    auto* item = dynamic_cast<LKMenuItem*>(read(documentOf(nodeOf("PlainItem",
        {prop(kTCheck, "isEnabled", lkb::check(false)), prop(kTCheck, "zoomOnTouchDown", lkb::check(true))}))));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    LKDictionary* custom = plain->getCustomProperties();
    ASSERT_EQ(custom->count(), 1u);
    EXPECT_TRUE(static_cast<LKBValue*>(custom->objectForKey("zoomOnTouchDown"))->getBoolValue());
}

TEST_F(PropertiesTest, NineSliceTakesItsSizeFromPreferedSize)
{
    // contentSize comes first, yet preferedSize sets the content size afterwards, so 10×10 ends as
    // 64×32.
    auto* sprite = dynamic_cast<LKScale9Sprite*>(read(documentOf(nodeOf("LKScale9Sprite",
        {prop(kTSize, "contentSize", lkb::size(10, 10)), prop(kTSize, "preferedSize", lkb::size(64, 32)),
            prop(kTFloat, "insetLeft", lkb::floats({4}))}))));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getPreferredSize().width, 64);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 64);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 32);
}

TEST_F(PropertiesTest, LayerColoursAndGradients)
{
    // Every listed property, the touch and mouse checks too, is applied by the gradient loader;
    // none ends up as a custom property.
    auto* gradient = dynamic_cast<LKLayerGradient*>(read(documentOf(nodeOf("LKLayerGradient",
        {prop(kTColor3, "startColor", lkb::color(255, 0, 0)), prop(kTByte, "endOpacity", lkb::byte(128)),
            prop(kTPoint, "vector", lkb::point(1, 0)), prop(kTCheck, "isTouchEnabled", lkb::check(true)),
            prop(kTCheck, "isMouseEnabled", lkb::check(true))}))));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor().r, 255);
    EXPECT_EQ(gradient->getEndOpacity(), 128);
    EXPECT_FLOAT_EQ(gradient->getVector().x, 1);
    EXPECT_TRUE(gradient->isTouchEnabled());
    EXPECT_EQ(library->getLKNodeLoader("LKLayerGradient")->getCustomProperties()->count(), 0u);
}

} // namespace
