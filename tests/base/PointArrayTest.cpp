/*
 * Tests LKPointArray, an autoreleased list of points, through the fixture's helpers: makeArray
 * builds arrays whose points are (x, -x), and xs reads back the x values in order. The cases cover
 * indices at and past the end, reversal into a new array or in place, and which results the caller
 * owns: fetchPoints returns an array freed with delete[], and copy returns an object with one
 * reference and no autorelease.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

class PointArrayTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    static std::vector<float> xs(const LKPointArray* array)
    {
        std::vector<float> values;
        for (unsigned int i = 0; i < array->count(); ++i)
            values.push_back(array->get(i).x);
        return values;
    }

    // Starts from capacity 0, so every point goes in through add.
    static LKPointArray* makeArray(std::initializer_list<float> xValues)
    {
        LKPointArray* array = LKPointArray::create(0);
        for (float x : xValues)
            array->add(LKPoint(x, -x));
        return array;
    }
};

TEST_F(PointArrayTest, CreateGivesAnAutoreleasedEmptyArray)
{
    // Even with a large capacity the count is 0; with no points, fetchPoints gives null and get
    // gives the zero point.
    LKPointArray* array = LKPointArray::create(1000000);
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->retainCount(), 1u);
    EXPECT_EQ(array->autoreleaseCount(), 1u);
    EXPECT_EQ(array->fetchPoints(), nullptr);
    EXPECT_TRUE(array->get(0).equals(LKPointZero));
}

TEST_F(PointArrayTest, GetClampsToTheLastPoint)
{
    LKPointArray* array = makeArray({ 1, 2, 3 });
    EXPECT_TRUE(array->get(1).equals(LKPoint(2, -2)));
    // An index at or past the end reads the last point, even for the largest unsigned index.
    EXPECT_TRUE(array->get(3).equals(LKPoint(3, -3)));
    EXPECT_TRUE(array->get(0xFFFFFFFFu).equals(LKPoint(3, -3)));
}

TEST_F(PointArrayTest, InsertPlacesBeforeTheIndexAndAppendsPastTheEnd)
{
    LKPointArray* array = makeArray({ 1, 2 });
    array->insert(LKPoint(9, 0), 0);
    // Inserting at 2 into 9, 1, 2 puts 8 before the 2; an index equal to the count or beyond it
    // appends.
    array->insert(LKPoint(8, 0), 2);
    array->insert(LKPoint(7, 0), array->count());
    array->insert(LKPoint(6, 0), 100);
    EXPECT_EQ(xs(array), (std::vector<float> { 9, 1, 8, 2, 7, 6 }));
}

TEST_F(PointArrayTest, ReplaceAndRemoveIgnoreIndicesPastTheEnd)
{
    LKPointArray* array = makeArray({ 1, 2, 3 });
    array->replace(LKPoint(5, 5), 1);
    // Index 3 is one past the end of three points, so this replace is ignored.
    array->replace(LKPoint(6, 6), 3);
    EXPECT_EQ(xs(array), (std::vector<float> { 1, 5, 3 }));

    array->remove(0);
    // After the first remove only two points are left, so index 2 is past the end and ignored.
    array->remove(2);
    EXPECT_EQ(xs(array), (std::vector<float> { 5, 3 }));
    array->removeAll();
    EXPECT_EQ(array->count(), 0u);
}

TEST_F(PointArrayTest, ReverseMakesANewArrayAndReverseInlineTurnsThisOne)
{
    LKPointArray* array = makeArray({ 1, 2, 3 });
    LKPointArray* reversed = array->reverse();
    EXPECT_NE(reversed, array);
    // reverse returns a new autoreleased array and leaves the original as it was.
    EXPECT_EQ(reversed->autoreleaseCount(), 1u);
    EXPECT_EQ(xs(reversed), (std::vector<float> { 3, 2, 1 }));
    EXPECT_EQ(xs(array), (std::vector<float> { 1, 2, 3 }));

    const struct {
        std::initializer_list<float> before;
        std::vector<float> after;
    } cases[] = {
        { {}, {} },
        { { 1 }, { 1 } },
        { { 1, 2 }, { 2, 1 } },
        { { 1, 2, 3 }, { 3, 2, 1 } },
        { { 1, 2, 3, 4 }, { 4, 3, 2, 1 } },
    };
    // The cases cover empty, single-point, even and odd lengths.
    for (const auto& c : cases) {
        LKPointArray* inPlace = makeArray(c.before);
        inPlace->reverseInline();
        EXPECT_EQ(xs(inPlace), c.after);
        // The first point keeps y equal to minus its x, so whole points move, not the x values
        // alone.
        EXPECT_TRUE(inPlace->get(0).equals(LKPoint(inPlace->get(0).x, -inPlace->get(0).x)));
    }
}

TEST_F(PointArrayTest, FetchPointsCopiesInOrder)
{
    LKPointArray* array = makeArray({ 1, 2, 3 });
    LKPoint* points = array->fetchPoints();
    ASSERT_NE(points, nullptr);
    // The fetched array is a separate copy: changing the array afterwards leaves it at 1, 2, 3.
    array->replace(LKPoint(9, 9), 0);
    EXPECT_TRUE(points[0].equals(LKPoint(1, -1)));
    EXPECT_TRUE(points[2].equals(LKPoint(3, -3)));
    delete[] points;
}

TEST_F(PointArrayTest, SetPointsReplacesTheContents)
{
    LKPointArray* array = makeArray({ 1, 2, 3 });
    array->setPoints({ LKPoint(7, 0), LKPoint(8, 0) });
    EXPECT_EQ(xs(array), (std::vector<float> { 7, 8 }));
}

TEST_F(PointArrayTest, CopyIsDeepAndOwnedByTheCaller)
{
    LKPointArray* array = makeArray({ 1, 2 });
    // Later changes to the original do not reach the copy.
    LKPointArray* copy = static_cast<LKPointArray*>(array->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    array->replace(LKPoint(9, 9), 0);
    EXPECT_EQ(xs(copy), (std::vector<float> { 1, 2 }));
    copy->release();
}

} // namespace
