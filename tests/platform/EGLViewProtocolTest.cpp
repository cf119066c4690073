/*
 * Tests the platform-independent GL view through a stub subclass. They check how a frame size, a
 * design size and a resolution policy become scales, a viewport rectangle, a visible area and the
 * director's window size. They check how point rectangles become whole pixel boxes and back, and
 * how platform touch ids map onto a few slots that every view shares before reaching a recording
 * delegate. Each test starts with a 640 x 960 frame, and TearDown cancels every id a test could
 * have used and releases the director if setDesign made one, so no slot or director carries into
 * the next test. The last fixture drives the same view against a headless GL context.
 */
#include "base/LKSet.h"
#include "platform/LKEGLViewProtocol.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"

#include "HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Stubs the view's remaining overrides so the protocol can be built on its own; it always reports
// GL as ready and does nothing on end, swap or keyboard calls.
class TestView : public LKEGLViewProtocol {
public:
    void end() override { }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { }
    void setIMEKeyboardState(bool) override { }
};

// What one delivery carried: the slot and view location of each touch, ordered by slot.
struct Delivery {
    std::string kind;
    std::vector<int> slots;
    // Touch locations after the view has turned pixels into design-space points.
    std::vector<LKPoint> points;
    // The location each touch held before this delivery, in the same order as points.
    std::vector<LKPoint> previous;
    // Retain counts seen during the call.
    std::vector<unsigned int> retains;
};

// Turns each delegate callback into one Delivery, so a test can check the callback's kind, the
// slots it carried and the touch positions without keeping the set alive past the call.
class ProtocolTouchRecorder : public EGLTouchDelegate {
public:
    std::vector<Delivery> deliveries;

    void touchesBegan(LKSet* touches, LKEvent* event) override { record("began", touches, event); }
    void touchesMoved(LKSet* touches, LKEvent* event) override { record("moved", touches, event); }
    void touchesEnded(LKSet* touches, LKEvent* event) override { record("ended", touches, event); }
    void touchesCancelled(LKSet* touches, LKEvent* event) override { record("cancelled", touches, event); }

private:
    void record(const char* kind, LKSet* touches, LKEvent* event)
    {
        // The view's touch handlers are expected to pass no event object to the delegate.
        EXPECT_EQ(event, nullptr);
        std::vector<LKTouch*> sorted;
        for (LKObject* object : *touches)
            sorted.push_back(static_cast<LKTouch*>(object));
        // Sorting by slot makes the recorded lists independent of the set's iteration order, so a
        // test can compare them to an ascending list such as { 0, 1, 2 }.
        std::sort(
            sorted.begin(), sorted.end(), [](LKTouch* a, LKTouch* b) { return a->getID() < b->getID(); });
        Delivery delivery { kind, {}, {}, {}, {} };
        for (LKTouch* touch : sorted) {
            delivery.slots.push_back(touch->getID());
            delivery.points.push_back(touch->getLocationInView());
            delivery.previous.push_back(touch->getPreviousLocationInView());
            // Read during the callback, while the set still holds the touch;
            // EndedTouchIsHeldOnlyByTheSetDuringTheCall compares these counts.
            delivery.retains.push_back(touch->retainCount());
        }
        deliveries.push_back(delivery);
    }
};

// Platform identifiers used by these tests; every one is lifted again after each test.
constexpr int kFirstId = 100;
// Covers ids 100 to 119, more than any test sends: the highest offset used is 9.
constexpr int kIdCount = 20;

class EGLViewProtocolTest : public ::testing::Test {
protected:
    TestView view;
    ProtocolTouchRecorder delegate;

    void SetUp() override
    {
        view.setFrameSize(640, 960);
        view.setTouchDelegate(&delegate);
    }

    // The delegate is cleared first, so the cleanup cancel records nothing. Cancelling without a
    // delegate still frees slots, as WithoutADelegateTouchesStillTakeAndFreeSlots shows.
    void TearDown() override
    {
        // The slots belong to the process: free every one the test took.
        view.setTouchDelegate(nullptr);
        std::vector<int> ids;
        for (int i = 0; i < kIdCount; ++i)
            ids.push_back(kFirstId + i);
        std::vector<float> zeros(ids.size(), 0.0f);
        // All coordinates are zero because only the ids matter when a touch is cancelled. Ids that
        // hold no slot add nothing to the cancel.
        view.handleTouchesCancel(kIdCount, ids.data(), zeros.data(), zeros.data());
        // setDesignResolutionSize makes the director; tests that never set one leave none.
        if (s_directorMade) {
            LKDirector::sharedDirector()->release();
            s_directorMade = false;
        }
    }

    void setDesign(float w, float h, ResolutionPolicy policy)
    {
        // Raised before the call that makes the director, so TearDown releases it even if an
        // expectation later in the test fails.
        s_directorMade = true;
        view.setDesignResolutionSize(w, h, policy);
    }

    // Sends one platform event; ids are offsets from kFirstId, all at the same pixel.
    void send(const char* kind, std::vector<int> ids, float x = 0, float y = 0)
    {
        for (int& id : ids)
            id += kFirstId;
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        int n = static_cast<int>(ids.size());
        // Any kind other than begin, move or end, including "cancel", is sent as a cancel.
        std::string k = kind;
        if (k == "begin")
            view.handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
        else if (k == "move")
            view.handleTouchesMove(n, ids.data(), xs.data(), ys.data());
        else if (k == "end")
            view.handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
        else
            view.handleTouchesCancel(n, ids.data(), xs.data(), ys.data());
    }

    static bool s_directorMade;
};

bool EGLViewProtocolTest::s_directorMade = false;

TEST_F(EGLViewProtocolTest, StartsWithDesignEqualToFrameAndUnitScales)
{
    // A fresh view is used because the fixture's view already had its frame set in SetUp. Before
    // any frame size, the scales are 1 and no policy is set; setting the frame then makes the
    // design size and visible size equal to it.
    TestView fresh;
    EXPECT_FLOAT_EQ(fresh.getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(fresh.getScaleY(), 1.0f);
    EXPECT_EQ(fresh.getResolutionPolicy(), kResolutionUnKnown);
    fresh.setFrameSize(320, 240);
    EXPECT_TRUE(fresh.getFrameSize().equals(LKSize(320, 240)));
    EXPECT_TRUE(fresh.getDesignResolutionSize().equals(LKSize(320, 240)));
    EXPECT_TRUE(fresh.getVisibleSize().equals(LKSize(320, 240)));
    EXPECT_TRUE(fresh.getVisibleOrigin().equals(LKPoint(0, 0)));
}

// One resolution case: the inputs, then the scales, the design size after recomputation, the
// viewport in pixels and the visible area in points that the view must report.
struct PolicyCase {
    const char* name;
    LKSize frame;
    LKSize design;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    LKSize designAfter;
    LKRect viewport;
    LKSize visibleSize;
    LKPoint visibleOrigin;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const PolicyCase& c, std::ostream* os)
{
    *os << c.name;
}

// For a 640 x 1136 frame over a 640 x 960 design, the axis ratios are 1 and 1136 / 960 ≈ 1.1833.
// NoBorder uses the larger ratio and ShowAll the smaller.
const float kNoBorderScale = 1136.0f / 960.0f;
// 1334 / 960 ≈ 1.3896, the height ratio of a 750 x 1334 frame over a 960-high design.
const float kFixedHeightScale = 1334.0f / 960.0f;

// In ShowAllTallFrame the scale is 1 and the 960-high viewport is centred: (1136 − 960) / 2 = 88.
// In NoBorderTallFrame the viewport is 640 × 1.1833 ≈ 757.33 wide at x ≈ −58.67, and the visible
// width is 640 / 1.1833 ≈ 540.8 at x ≈ 49.6. FixedWidth keeps scale 1 and grows the design height
// to 1136. For FixedHeightWideFrame the table expects a design width of exactly 540 rather than
// 750 / 1.3896 ≈ 539.73, and it centres the viewport from that width. When frame and design are
// 640 x 960 and 320 x 480, both ratios are 2, so every policy agrees.
const PolicyCase kPolicyCases[] = {
    { "ExactFitDoubles", { 640, 960 }, { 320, 480 }, kResolutionExactFit, 2, 2, { 320, 480 },
        { 0, 0, 640, 960 }, { 320, 480 }, { 0, 0 } },
    { "NoBorderDoubles", { 640, 960 }, { 320, 480 }, kResolutionNoBorder, 2, 2, { 320, 480 },
        { 0, 0, 640, 960 }, { 320, 480 }, { 0, 0 } },
    { "ShowAllDoubles", { 640, 960 }, { 320, 480 }, kResolutionShowAll, 2, 2, { 320, 480 },
        { 0, 0, 640, 960 }, { 320, 480 }, { 0, 0 } },
    { "FixedHeightDoubles", { 640, 960 }, { 320, 480 }, kResolutionFixedHeight, 2, 2, { 320, 480 },
        { 0, 0, 640, 960 }, { 320, 480 }, { 0, 0 } },
    { "FixedWidthDoubles", { 640, 960 }, { 320, 480 }, kResolutionFixedWidth, 2, 2, { 320, 480 },
        { 0, 0, 640, 960 }, { 320, 480 }, { 0, 0 } },
    { "ShowAllTallFrame", { 640, 1136 }, { 640, 960 }, kResolutionShowAll, 1, 1, { 640, 960 },
        { 0, 88, 640, 960 }, { 640, 960 }, { 0, 0 } },
    { "NoBorderTallFrame", { 640, 1136 }, { 640, 960 }, kResolutionNoBorder, kNoBorderScale, kNoBorderScale,
        { 640, 960 }, { (640 - 640 * kNoBorderScale) / 2, 0, 640 * kNoBorderScale, 1136 },
        { 640 / kNoBorderScale, 960 }, { (640 - 640 / kNoBorderScale) / 2, 0 } },
    { "ExactFitTallFrame", { 640, 1136 }, { 640, 960 }, kResolutionExactFit, 1, kNoBorderScale, { 640, 960 },
        { 0, 0, 640, 1136 }, { 640, 960 }, { 0, 0 } },
    { "FixedWidthTallFrame", { 640, 1136 }, { 640, 960 }, kResolutionFixedWidth, 1, 1, { 640, 1136 },
        { 0, 0, 640, 1136 }, { 640, 1136 }, { 0, 0 } },
    { "FixedHeightWideFrame", { 750, 1334 }, { 640, 960 }, kResolutionFixedHeight, kFixedHeightScale,
        kFixedHeightScale, { 540, 960 },
        { (750 - 540 * kFixedHeightScale) / 2, 0, 540 * kFixedHeightScale, 1334 }, { 540, 960 }, { 0, 0 } },
    // A value that is not a policy keeps the scales of each axis, as stretching does.
    { "UnknownStretches", { 640, 1136 }, { 640, 960 }, kResolutionUnKnown, 1, kNoBorderScale, { 640, 960 },
        { 0, 0, 640, 1136 }, { 640, 960 }, { 0, 0 } },
};

// Inherits the 640 x 960 frame and the slot and director cleanup; each table row runs as its own
// test.
class ResolutionPolicyTest : public EGLViewProtocolTest, public ::testing::WithParamInterface<PolicyCase> { };

TEST_P(ResolutionPolicyTest, ScalesViewportAndVisibleArea)
{
    const PolicyCase& c = GetParam();
    view.setFrameSize(c.frame.width, c.frame.height);
    // Goes through setDesign so that TearDown releases the director this call makes.
    setDesign(c.design.width, c.design.height, c.policy);

    // The expected values come from float divisions, so exact equality would fail on rounding
    // alone.
    const float tolerance = 1e-3f;
    EXPECT_NEAR(view.getScaleX(), c.scaleX, tolerance);
    EXPECT_NEAR(view.getScaleY(), c.scaleY, tolerance);
    EXPECT_NEAR(view.getDesignResolutionSize().width, c.designAfter.width, tolerance);
    EXPECT_NEAR(view.getDesignResolutionSize().height, c.designAfter.height, tolerance);
    const LKRect& viewport = view.getViewPortRect();
    EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, tolerance);
    EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, tolerance);
    EXPECT_NEAR(viewport.size.width, c.viewport.size.width, tolerance);
    EXPECT_NEAR(viewport.size.height, c.viewport.size.height, tolerance);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, tolerance);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, tolerance);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, tolerance);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, tolerance);
    EXPECT_EQ(view.getResolutionPolicy(), c.policy);

    // The director lays out against the design size as recomputed.
    LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    EXPECT_NEAR(winSize.width, c.designAfter.width, tolerance);
    EXPECT_NEAR(winSize.height, c.designAfter.height, tolerance);
}

// The name generator gives each case its table name, which gtest requires to contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Policies, ResolutionPolicyTest, ::testing::ValuesIn(kPolicyCases),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// Repeats the NoBorder case with literal figures, so a slip in the table's formulas would still be
// caught: −58.67 is (640 − 757.33) / 2.
TEST_F(EGLViewProtocolTest, NoBorderTallFrameMatchesTheKnownFigures)
{
    view.setFrameSize(640, 1136);
    setDesign(640, 960, kResolutionNoBorder);
    EXPECT_NEAR(view.getScaleX(), 1.183f, 1e-3f);
    EXPECT_NEAR(view.getViewPortRect().origin.x, -58.67f, 1e-2f);
    EXPECT_NEAR(view.getVisibleSize().width, 540.8f, 0.05f);
    EXPECT_NEAR(view.getVisibleOrigin().x, 49.6f, 0.05f);
}

TEST_F(EGLViewProtocolTest, DesignSizeWithAZeroSideChangesNothing)
{
    view.setFrameSize(640, 1136);
    setDesign(640, 960, kResolutionShowAll);
    // A sentinel win size. If a rejected call still reached the director, the sentinel would be
    // overwritten.
    LKDirector::sharedDirector()->setWinSize(LKSize(1, 1));

    for (LKSize design : { LKSize(0, 960), LKSize(640, 0), LKSize(0, 0) }) {
        // A zero width or height is refused as a whole. The policy passed here is also not
        // adopted, and the viewport and the director keep their ShowAll values.
        view.setDesignResolutionSize(design.width, design.height, kResolutionExactFit);
        EXPECT_TRUE(view.getDesignResolutionSize().equals(LKSize(640, 960)));
        EXPECT_EQ(view.getResolutionPolicy(), kResolutionShowAll);
        EXPECT_TRUE(view.getViewPortRect().equals(LKRect(0, 88, 640, 960)));
    }
    EXPECT_TRUE(LKDirector::sharedDirector()->getWinSize().equals(LKSize(1, 1)));
}

TEST_F(EGLViewProtocolTest, FrameSizeResetsTheDesignSizeButNotTheScales)
{
    view.setFrameSize(640, 960);
    setDesign(320, 480, kResolutionShowAll);
    // A new frame size resets the design size to the frame. The scale of 2 from 640 / 320 stays
    // until a design size is set again.
    view.setFrameSize(1024, 768);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(LKSize(1024, 768)));
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);
}

// One conversion case: a rectangle in design points and the whole pixel box boxInPixels must
// return for it.
struct BoxCase {
    const char* name;
    LKSize frame;
    LKSize design;
    ResolutionPolicy policy;
    LKRect points;
    LKGLBox pixels;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

// In ShowAll, 960 x 1616 over 640 x 960 gives scale min(1.5, 1.683) = 1.5 and a y offset of (1616
// − 1440) / 2 = 88, so y 10 becomes 15 + 88 = 103. At scale 2, 0.7, 0.2, 10.9 and 0.4 become 1.4,
// 0.4, 21.8 and 0.8, which are cut to 1, 0, 21 and 0. The NoBorder row cuts −58.67 to −58 and
// 757.33 to 757.
const BoxCase kBoxCases[] = {
    // Scale 1.5 with the viewport raised by 88 pixels.
    { "ScaledAndOffset", { 960, 1616 }, { 640, 960 }, kResolutionShowAll, { 10, 10, 100, 50 },
        { 15, 103, 150, 75 } },
    { "Identity", { 640, 960 }, { 640, 960 }, kResolutionExactFit, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    // Truncation goes toward zero, also for the negative offset of a cut-off frame.
    { "NegativeOffsetTruncatesTowardZero", { 640, 1136 }, { 640, 960 }, kResolutionNoBorder,
        { 0, 0, 640, 960 }, { -58, 0, 757, 1136 } },
    { "FractionsAreCut", { 640, 960 }, { 320, 480 }, kResolutionShowAll, { 0.7f, 0.2f, 10.9f, 0.4f },
        { 1, 0, 21, 0 } },
    // Numbers from scripts that no int holds are clamped rather than converted blindly.
    { "HugeValuesAreClamped", { 640, 960 }, { 640, 960 }, kResolutionExactFit, { 1e20f, -1e20f, 3e9f, -3e9f },
        { INT_MAX, INT_MIN, INT_MAX, INT_MIN } },
    { "NotANumberIsZero", { 640, 960 }, { 640, 960 }, kResolutionExactFit, { NAN, 5, NAN, 6 },
        { 0, 5, 0, 6 } },
};

// Parameterised like ResolutionPolicyTest, with each box case as a separate test.
class ViewportBoxTest : public EGLViewProtocolTest, public ::testing::WithParamInterface<BoxCase> { };

TEST_P(ViewportBoxTest, MapsPointsToWholePixels)
{
    const BoxCase& c = GetParam();
    view.setFrameSize(c.frame.width, c.frame.height);
    setDesign(c.design.width, c.design.height, c.policy);
    // The view multiplies each value by its scale and adds the viewport offset before truncating,
    // as the cases above show.
    LKGLBox box
        = view.boxInPixels(c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
    EXPECT_EQ(box.x, c.pixels.x);
    EXPECT_EQ(box.y, c.pixels.y);
    EXPECT_EQ(box.width, c.pixels.width);
    EXPECT_EQ(box.height, c.pixels.height);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ViewportBoxTest, ::testing::ValuesIn(kBoxCases),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(EGLViewProtocolTest, PixelBoxesComeBackAsPoints)
{
    view.setFrameSize(960, 1616);
    setDesign(640, 960, kResolutionShowAll);
    // The inverse of ScaledAndOffset: (15 − 0) / 1.5 = 10, (103 − 88) / 1.5 = 10, 150 / 1.5 = 100
    // and 75 / 1.5 = 50.
    LKRect rect = view.rectInPoints(15, 103, 150, 75);
    EXPECT_TRUE(rect.equals(LKRect(10, 10, 100, 50)));
}

TEST_F(EGLViewProtocolTest, ViewNameIsCutAndEmptyNamesAreIgnored)
{
    view.setViewName("Lark");
    EXPECT_STREQ(view.getViewName(), "Lark");
    // Neither a null name nor an empty name replaces the stored one.
    view.setViewName(nullptr);
    view.setViewName("");
    EXPECT_STREQ(view.getViewName(), "Lark");
    std::string longName(80, 'x');
    view.setViewName(longName.c_str());
    // Eighty characters are cut to the protocol's kMaxViewNameLength, with no error.
    EXPECT_EQ(std::string(view.getViewName()), std::string(LKEGLViewProtocol::kMaxViewNameLength, 'x'));
}

// One step of a touch sequence and what the delegate must receive for it.
struct TouchStep {
    // Passed to send: begin, move, end or cancel.
    const char* kind;
    // Offsets from kFirstId, not platform ids.
    std::vector<int> ids;
    // Empty kind: no delivery expected.
    const char* deliveredKind;
    // The slots the single delivery must carry, in ascending order; empty means the delivery
    // carries an empty set.
    std::vector<int> slots;
};

struct TouchSequence {
    const char* name;
    std::vector<TouchStep> steps;
};

void PrintTo(const TouchSequence& c, std::ostream* os)
{
    *os << c.name;
}

// Five ids fill slots 0 to 4. A sixth id gets no slot, so its begin and move deliver nothing and a
// move that mixes it with a mapped id carries only the mapped slot. Begin and move with no mapped
// touch are not delivered, but end and cancel are, even with an empty set. A begin for an id that
// already holds a slot takes nothing new. A repeated id in one begin takes one slot. Freed slots
// are reused lowest first: after slots 2 and 0 are freed, three new ids take 0, 2 and 3.
const TouchSequence kTouchSequences[] = {
    { "SixthFingerIsIgnoredForItsWholeLife",
        {
            { "begin", { 0, 1, 2, 3, 4 }, "began", { 0, 1, 2, 3, 4 } },
            { "begin", { 5 }, "", {} },
            { "move", { 5 }, "", {} },
            { "move", { 5, 2 }, "moved", { 2 } },
            // Lifting finger two frees slot 1; the sixth finger's end finds nothing.
            { "end", { 1, 5 }, "ended", { 1 } },
            { "begin", { 6 }, "began", { 1 } },
            { "cancel", { 0, 2, 3, 4, 6 }, "cancelled", { 0, 1, 2, 3, 4 } },
        } },
    { "OneEventWithMoreFingersThanSlots",
        {
            { "begin", { 0, 1, 2, 3, 4, 5, 6 }, "began", { 0, 1, 2, 3, 4 } },
            { "end", { 5, 6 }, "ended", {} },
            { "end", { 0, 1, 2, 3, 4 }, "ended", { 0, 1, 2, 3, 4 } },
        } },
    { "BeginOfAMappedIdIsIgnored",
        {
            { "begin", { 0 }, "began", { 0 } },
            { "begin", { 0, 1 }, "began", { 1 } },
            { "begin", { 0 }, "", {} },
            { "end", { 0 }, "ended", { 0 } },
            { "begin", { 0 }, "began", { 0 } },
            { "end", { 0, 1 }, "ended", { 0, 1 } },
        } },
    { "RepeatedIdInOneBeginTakesOneSlot",
        {
            { "begin", { 3, 3 }, "began", { 0 } },
            { "end", { 3, 3 }, "ended", { 0 } },
        } },
    { "UnmappedEndAndCancelStillDeliverEmptySets",
        {
            { "end", { 9 }, "ended", {} },
            { "cancel", { 9 }, "cancelled", {} },
            { "move", { 9 }, "", {} },
        } },
    { "FreedSlotsAreReusedLowestFirst",
        {
            { "begin", { 0, 1, 2 }, "began", { 0, 1, 2 } },
            { "end", { 2 }, "ended", { 2 } },
            { "end", { 0 }, "ended", { 0 } },
            { "begin", { 7, 8, 9 }, "began", { 0, 2, 3 } },
            { "cancel", { 1, 7, 8, 9 }, "cancelled", { 0, 1, 2, 3 } },
        } },
};

// Runs each sequence against the fixture's view; TearDown's cancel frees whatever slots the
// sequence leaves taken.
class TouchSlotTest : public EGLViewProtocolTest, public ::testing::WithParamInterface<TouchSequence> { };

TEST_P(TouchSlotTest, DeliversTheExpectedSlots)
{
    for (const TouchStep& step : GetParam().steps) {
        SCOPED_TRACE(std::string(step.kind) + " of " + std::to_string(step.ids.size()) + " ids");
        // Cleared per step, so each step checks only the deliveries it caused.
        delegate.deliveries.clear();
        send(step.kind, step.ids);
        if (std::string(step.deliveredKind).empty()) {
            EXPECT_TRUE(delegate.deliveries.empty());
            continue;
        }
        // ASSERT stops the sequence here, because the later checks index the first delivery.
        ASSERT_EQ(delegate.deliveries.size(), 1u);
        EXPECT_EQ(delegate.deliveries[0].kind, step.deliveredKind);
        EXPECT_EQ(delegate.deliveries[0].slots, step.slots);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, TouchSlotTest, ::testing::ValuesIn(kTouchSequences),
    [](const ::testing::TestParamInfo<TouchSequence>& info) { return std::string(info.param.name); });

TEST_F(EGLViewProtocolTest, TouchPositionsAreInDesignSpace)
{
    view.setFrameSize(640, 1136);
    // ShowAll over 640 x 1136 gives scale min(2, 2.367) = 2 and a 960-high viewport raised by 88.
    setDesign(320, 480, kResolutionShowAll);
    // Scale 2, viewport raised by 88 pixels.
    send("begin", { 0 }, 100, 288);
    send("move", { 0 }, 120, 308);
    send("end", { 0 }, 140, 328);

    ASSERT_EQ(delegate.deliveries.size(), 3u);
    EXPECT_TRUE(delegate.deliveries[0].points[0].equals(LKPoint(50, 100)));
    // A fresh touch has no earlier point.
    EXPECT_TRUE(delegate.deliveries[0].previous[0].equals(LKPoint(0, 0)));
    EXPECT_TRUE(delegate.deliveries[1].points[0].equals(LKPoint(60, 110)));
    EXPECT_TRUE(delegate.deliveries[1].previous[0].equals(LKPoint(50, 100)));
    EXPECT_TRUE(delegate.deliveries[2].points[0].equals(LKPoint(70, 120)));
    EXPECT_TRUE(delegate.deliveries[2].previous[0].equals(LKPoint(60, 110)));
}

TEST_F(EGLViewProtocolTest, EndedTouchIsHeldOnlyByTheSetDuringTheCall)
{
    send("begin", { 0 });
    // The slot table holds the touch, the delivered set one more.
    EXPECT_EQ(delegate.deliveries[0].retains[0], 2u);
    // After end the slot table has dropped the touch, so only the delivered set holds it.
    send("end", { 0 });
    EXPECT_EQ(delegate.deliveries[1].retains[0], 1u);
}

// Slots are process-wide, not per view: a touch begun on one view can be ended through another.
TEST_F(EGLViewProtocolTest, SlotsAreSharedByEveryView)
{
    TestView other;
    other.setFrameSize(640, 960);
    ProtocolTouchRecorder otherDelegate;
    other.setTouchDelegate(&otherDelegate);

    send("begin", { 0 });
    int id = kFirstId + 1;
    float x = 0, y = 0;
    // Slot 0 is already taken through the fixture's view, so this begin on the second view gets
    // slot 1.
    other.handleTouchesBegin(1, &id, &x, &y);
    ASSERT_EQ(otherDelegate.deliveries.size(), 1u);
    EXPECT_EQ(otherDelegate.deliveries[0].slots, std::vector<int>({ 1 }));
    id = kFirstId;
    // Id kFirstId was begun on the first view, yet ending it here delivers slot 0.
    other.handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(otherDelegate.deliveries.back().slots, std::vector<int>({ 0 }));
}

TEST_F(EGLViewProtocolTest, MissingArraysAndCountsBelowOneDeliverNoTouches)
{
    int id = kFirstId;
    float x = 0, y = 0;
    // A count below one, or a null id, x or y array, makes begin and move deliver nothing and take
    // no slot.
    view.handleTouchesBegin(-3, &id, &x, &y);
    view.handleTouchesBegin(1, nullptr, &x, &y);
    view.handleTouchesBegin(1, &id, nullptr, &y);
    view.handleTouchesMove(1, &id, &x, nullptr);
    EXPECT_TRUE(delegate.deliveries.empty());

    view.handleTouchesBegin(1, &id, &x, &y);
    // End with null arrays still delivers, but with an empty set, and slot 0 stays taken, as the
    // next end shows.
    view.handleTouchesEnd(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(delegate.deliveries.size(), 2u);
    EXPECT_TRUE(delegate.deliveries[1].slots.empty());
    view.handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(delegate.deliveries.back().slots, std::vector<int>({ 0 }));
}

TEST_F(EGLViewProtocolTest, WithoutADelegateTouchesStillTakeAndFreeSlots)
{
    // With no delegate, begin and end still update the slot table.
    view.setTouchDelegate(nullptr);
    send("begin", { 0, 1 });
    send("end", { 0 });
    view.setTouchDelegate(&delegate);
    // Slot 1 is still held by id 1, and slot 0 was freed by the end above, so the new id gets slot
    // 0. Exactly one delivery proves nothing was recorded while the delegate was unset.
    send("begin", { 2 });
    ASSERT_EQ(delegate.deliveries.size(), 1u);
    EXPECT_EQ(delegate.deliveries[0].slots, std::vector<int>({ 0 }));
}

// Adds a headless GL context, a member built before SetUp runs and destroyed after TearDown, so it
// is current throughout both.
class EGLViewGLTest : public EGLViewProtocolTest {
protected:
    void SetUp() override
    {
        EGLViewProtocolTest::SetUp();
        // Programs an earlier test left in the shared cache belong to a context that is gone: they
        // go before this context makes any of its own, and the errors their names raise here with them.
        LKShaderCache::purgeSharedShaderCache();
        // The state cache may still hold bindings from the previous context, so it is dropped to
        // make the next GL calls go through.
        lkGLInvalidateStateCache();
        // Errors are drained only with a live context. Without one, the test below stops at its
        // first ASSERT.
        if (context.isReady())
            while (glGetError() != GL_NO_ERROR) { }
    }

    void TearDown() override
    {
        // Its own programs go while this context is current.
        LKShaderCache::purgeSharedShaderCache();
        lkGLInvalidateStateCache();
        EGLViewProtocolTest::TearDown();
    }

    lark::testing::HeadlessGLContext context;
};

TEST_F(EGLViewGLTest, ViewportAndScissorReachGL)
{
    ASSERT_TRUE(context.isReady()) << context.error();
    // Same geometry as the ScaledAndOffset box case: scale 1.5 with an 88-pixel raise.
    view.setFrameSize(960, 1616);
    setDesign(640, 960, kResolutionShowAll);

    view.setViewPortInPoints(10, 10, 100, 50);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({ 15, 103, 150, 75 }));

    // The scissor uses the same conversion, and getScissorRect converts the pixel box back to the
    // points that were set.
    view.setScissorInPoints(10, 10, 100, 50);
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), std::vector<GLint>({ 15, 103, 150, 75 }));
    EXPECT_TRUE(view.getScissorRect().equals(LKRect(10, 10, 100, 50)));

    // isScissorEnabled follows glEnable and glDisable calls made directly on GL, not only the
    // view's own setters.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    // Leaves scissoring off, then confirms no call above raised a GL error.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
