/*
 * Checks the shared ObjectFactory: getInstance hands back one object, building a TInfo registers a
 * name with its creator function, and createObject, createGUI and createComponent use the first
 * registration of a name. Names that are unknown or have no creator give null. Each test pushes an
 * autorelease pool in SetUp and purges the pool manager in TearDown, so objects the factory
 * autoreleases are freed once the test ends.
 */
#include "base/LKAutoreleasePool.h"
#include "studio/ObjectFactory.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

using lark::LKObject;
using lark::extension::ObjectFactory;

namespace {

// Counts calls to makeNothing, so a test can tell which registered function served a name.
int s_made = 0;

LKObject* makeNothing()
{
    ++s_made;
    return nullptr;
}


} // namespace

class ObjectFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { lark::LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { lark::LKPoolManager::purgePoolManager(); }
};

TEST_F(ObjectFactoryTest, FirstRegistrationOfANameWins)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(ObjectFactory::getInstance(), factory);
    // The second TInfo for the same name does not replace the first, so createObject runs
    // makeNothing once and returns its null.
    ObjectFactory::TInfo first("FactoryTestClass", &makeNothing);
    ObjectFactory::TInfo second("FactoryTestClass", &lark::ui::Layout::createInstance);
    s_made = 0;
    EXPECT_EQ(factory->createObject("FactoryTestClass"), nullptr);
    EXPECT_EQ(s_made, 1);

    // "Layout" is already registered, so this later makeNothing entry is ignored and a real Layout
    // comes back.
    ObjectFactory::TInfo layout("Layout", &makeNothing);
    LKObject* made = factory->createObject("Layout");
    EXPECT_NE(dynamic_cast<lark::ui::Layout*>(made), nullptr) << "the built-in registration comes first";
}

TEST_F(ObjectFactoryTest, UnknownNamesAndAliasesWithoutAClassGiveNull)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    ObjectFactory::TInfo withoutFunction("FactoryTestNull", nullptr);
    for (const char* name : { "NoSuchClass", "FactoryTestNull", "" })
        EXPECT_EQ(factory->createObject(name), nullptr) << name;
    EXPECT_EQ(factory->createGUI("RichText"), nullptr);
    EXPECT_EQ(factory->createComponent("LKScene"), nullptr);
}

TEST_F(ObjectFactoryTest, PanelNamesALayout)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    LKObject* panel = factory->createGUI("Panel");
    ASSERT_NE(dynamic_cast<lark::ui::Layout*>(panel), nullptr);
    EXPECT_NE(factory->createGUI("Panel"), panel) << "each call makes a new widget";
}
