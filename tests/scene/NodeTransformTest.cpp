/*
 * Tests how a node builds its node-to-parent transform and inverse, keeps both cached behind dirty
 * flags, converts points across ancestors, drives the modelview matrix in transform and visit,
 * applies its camera, and computes cascade bounding boxes. Each test gets a fresh autorelease
 * pool, an identity modelview and one probe node, and TearDown purges the pool and frees the
 * matrix stacks. The probe subclass reads the protected dirty flags and records the modelview
 * whenever draw runs, so a test can check what visit had applied at that moment.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

// Exposes the dirty flags and records what it sees while drawing.
class TransformProbeNode : public LKNode {
public:
    // The node is autoreleased into the pool pushed by SetUp, so purging that pool in TearDown
    // releases it and no test deletes nodes itself.
    static TransformProbeNode* create()
    {
        TransformProbeNode* node = new TransformProbeNode();
        node->autorelease();
        return node;
    }

    using LKNode::setPosition;
    // The using-declaration above keeps the base overloads such as setPosition(float, float)
    // visible; without it this override would hide them. Counting calls here lets a test see
    // whether those overloads route through this virtual setter.
    void setPosition(const LKPoint& position) override
    {
        ++positionCalls;
        LKNode::setPosition(position);
    }

    // Stores a copy of the modelview in force at draw time, so a test can compare it after visit
    // has already restored the stack.
    void draw() override
    {
        mxMat4 m;
        mxGLGetMatrix(GL_MODELVIEW, &m);
        drawnWith.push_back(m);
    }

    // The two flags are protected in the base, so these getters are the only way the tests can
    // observe them.
    bool transformDirty() const { return m_bTransformDirty; }
    bool inverseDirty() const { return m_bInverseDirty; }

    int positionCalls = 0;
    std::vector<mxMat4> drawnWith;
};

// Checks all six affine components, each within 1e-4 to absorb float rounding from scale, rotation
// and skew.
void expectTransform(const LKAffineTransform& t, float a, float b, float c, float d, float tx, float ty)
{
    EXPECT_NEAR(t.a, a, 1e-4f);
    EXPECT_NEAR(t.b, b, 1e-4f);
    EXPECT_NEAR(t.c, c, 1e-4f);
    EXPECT_NEAR(t.d, d, 1e-4f);
    EXPECT_NEAR(t.tx, tx, 1e-4f);
    EXPECT_NEAR(t.ty, ty, 1e-4f);
}

void expectTransformedPoint(const LKPoint& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

void expectRect(const LKRect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.origin.x, x, 1e-4f);
    EXPECT_NEAR(r.origin.y, y, 1e-4f);
    EXPECT_NEAR(r.size.width, w, 1e-4f);
    EXPECT_NEAR(r.size.height, h, 1e-4f);
}

mxMat4 modelview()
{
    mxMat4 m;
    mxGLGetMatrix(GL_MODELVIEW, &m);
    return m;
}

// Turns a 2D affine transform into a 4x4 GL matrix, so expected modelviews can be built from
// nodeToParentTransform and compared element by element.
mxMat4 affineMatrix(const LKAffineTransform& t)
{
    mxMat4 m;
    CGAffineToGL(&t, m.mat);
    return m;
}

void expectMatrix(const mxMat4& actual, const mxMat4& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.mat[i], expected.mat[i], 1e-4f) << "element " << i;
}

class NodeTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nodes made with create land in this pool and are released when TearDown purges it.
        LKPoolManager::sharedPoolManager()->push();
        mxGLMatrixMode(GL_MODELVIEW);
        // Starting from identity means that after a single transform call the modelview holds
        // exactly the node's own matrix.
        mxGLLoadIdentity();
        node = TransformProbeNode::create();
    }

    void TearDown() override
    {
        LKPoolManager::purgePoolManager();
        mxGLFreeAll();
    }

    // The node of the worked example: at (100, 50), anchor at its centre, 40 x 20, scale 2.
    void makeExample()
    {
        node->setPosition(LKPoint(100, 50));
        node->setAnchorPoint(LKPoint(0.5f, 0.5f));
        node->setContentSize(LKSize(40, 20));
        node->setScale(2.0f);
    }

    TransformProbeNode* node = nullptr;
};

TEST_F(NodeTransformTest, FreshNodeHasTheInitialGeometry)
{
    expectTransformedPoint(node->getPosition(), 0, 0);
    expectTransformedPoint(node->getAnchorPoint(), 0, 0);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getVertexZ(), 0.0f);
    EXPECT_FALSE(node->isIgnoreAnchorPointForPosition());
    // A new node starts with both flags set. The first nodeToParentTransform call rebuilds the
    // transform and clears only its own flag.
    EXPECT_TRUE(node->transformDirty());
    EXPECT_TRUE(node->inverseDirty());
    expectTransform(node->nodeToParentTransform(), 1, 0, 0, 1, 0, 0);
    EXPECT_FALSE(node->transformDirty());
}

TEST_F(NodeTransformTest, AnchoredScaledNodeGivesTheExpectedTransformAndBox)
{
    makeExample();
    expectTransformedPoint(node->getAnchorPointInPoints(), 20, 10);
    // Worked example: the anchor in points is (0.5·40, 0.5·20) = (20, 10). Scale 2 moves it to
    // (40, 20), and it must land on the position (100, 50), so the translation is (100−40, 50−20)
    // = (60, 30).
    expectTransform(node->nodeToParentTransform(), 2, 0, 0, 2, 60, 30);
    // The content rect (0, 0, 40, 20) mapped through that transform gives origin (60, 30) and size
    // 80 x 40.
    expectRect(node->boundingBox(), 60, 30, 80, 40);
}

TEST_F(NodeTransformTest, IgnoringTheAnchorForPositionPlacesTheOriginAtThePosition)
{
    makeExample();
    node->ignoreAnchorPointForPosition(true);
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    // Translation is the position plus the unscaled anchor (120, 60), minus the scaled anchor (40,
    // 20), giving (80, 40).
    expectTransform(node->nodeToParentTransform(), 2, 0, 0, 2, 80, 40);

    node->setScale(1.0f);
    // At scale 1 the two anchor terms cancel, so the box origin falls exactly on the position
    // (100, 50).
    expectRect(node->boundingBox(), 100, 50, 40, 20);
}

TEST_F(NodeTransformTest, RotationIsClockwise)
{
    node->setRotation(90.0f);
    EXPECT_EQ(node->getRotationX(), 90.0f);
    EXPECT_EQ(node->getRotationY(), 90.0f);
    // setRotation sets both rotation angles. A positive angle sends (1, 0) to (0, −1), which is
    // clockwise when y points up.
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(1, 0), node->nodeToParentTransform()), 0, -1);
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(0, 1), node->nodeToParentTransform()), 1, 0);
}

TEST_F(NodeTransformTest, SkewShearsAroundTheAnchor)
{
    node->setSkewX(45.0f);
    // A 45° x skew puts tan 45° = 1 into c, so x' = x + y while y is unchanged.
    expectTransform(node->nodeToParentTransform(), 1, 0, 1, 1, 0, 0);

    node->setContentSize(LKSize(10, 10));
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    // The anchor (5, 5) lands on the position.
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(5, 5), node->nodeToParentTransform()), 0, 0);
    // (5, 6) is one unit above the anchor, and the shear adds that unit to x, giving (1, 1).
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(5, 6), node->nodeToParentTransform()), 1, 1);
}

TEST_F(NodeTransformTest, SettersMarkBothTransformsDirty)
{
    struct Case {
        const char* name;
        void (*apply)(LKNode*);
    };
    const Case cases[] = {
        { "position", [](LKNode* n) { n->setPosition(LKPoint(1, 2)); } },
        { "position x", [](LKNode* n) { n->setPositionX(3); } },
        { "position y", [](LKNode* n) { n->setPositionY(4); } },
        { "rotation", [](LKNode* n) { n->setRotation(10); } },
        { "rotation x", [](LKNode* n) { n->setRotationX(10); } },
        { "rotation y", [](LKNode* n) { n->setRotationY(10); } },
        { "scale", [](LKNode* n) { n->setScale(3); } },
        { "scale xy", [](LKNode* n) { n->setScale(3, 4); } },
        { "scale x", [](LKNode* n) { n->setScaleX(3); } },
        { "scale y", [](LKNode* n) { n->setScaleY(3); } },
        { "skew x", [](LKNode* n) { n->setSkewX(3); } },
        { "skew y", [](LKNode* n) { n->setSkewY(3); } },
        { "anchor", [](LKNode* n) { n->setAnchorPoint(LKPoint(1, 1)); } },
        { "content size", [](LKNode* n) { n->setContentSize(LKSize(1, 1)); } },
        { "ignore anchor", [](LKNode* n) { n->ignoreAnchorPointForPosition(true); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling both getters first clears both flags, so each case measures only what its own
        // setter does. ASSERT stops the loop if that cleaning fails.
        node->nodeToParentTransform();
        node->parentToNodeTransform();
        ASSERT_FALSE(node->transformDirty());
        ASSERT_FALSE(node->inverseDirty());
        c.apply(node);
        EXPECT_TRUE(node->transformDirty());
        EXPECT_TRUE(node->inverseDirty());
    }
}

TEST_F(NodeTransformTest, UnchangedValuesAndVertexZLeaveTheTransformClean)
{
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    node->setContentSize(LKSize(4, 4));
    node->nodeToParentTransform();
    node->parentToNodeTransform();

    // Setting the same anchor, size and ignore flag again must not dirty anything. vertexZ is not
    // part of the 2D affine transform, so changing it leaves both flags clean.
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    node->setContentSize(LKSize(4, 4));
    node->ignoreAnchorPointForPosition(false);
    node->setVertexZ(7.0f);
    EXPECT_FALSE(node->transformDirty());
    EXPECT_FALSE(node->inverseDirty());
    EXPECT_EQ(node->getVertexZ(), 7.0f);
}

TEST_F(NodeTransformTest, PositionVariantsGoThroughTheVirtualSetter)
{
    node->setPosition(1.0f, 2.0f);
    node->setPositionX(5.0f);
    node->setPositionY(6.0f);
    // The float pair, the x setter and the y setter each reach the overridden LKPoint setter once,
    // for three calls in total.
    EXPECT_EQ(node->positionCalls, 3);
    float x = 0, y = 0;
    node->getPosition(&x, &y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);
    // Null output pointers are accepted, and the position is left unchanged.
    node->getPosition(nullptr, nullptr);
    EXPECT_EQ(node->getPositionX(), 5.0f);
    EXPECT_EQ(node->getPositionY(), 6.0f);
}

TEST_F(NodeTransformTest, AdditionalTransformJoinsOnlyTheNextRebuild)
{
    node->setPosition(LKPoint(10, 0));
    node->setAdditionalTransform(LKAffineTransformMake(1, 0, 0, 1, 0, 5));
    EXPECT_TRUE(node->transformDirty());
    // The extra ty of 5 is concatenated into this rebuild, on top of the translation (10, 0) that
    // comes from the position.
    expectTransform(node->nodeToParentTransform(), 1, 0, 0, 1, 10, 5);

    node->setPosition(LKPoint(20, 0));
    // The next rebuild, triggered by the new position, shows ty 0, so the additional transform
    // took part in only one rebuild.
    expectTransform(node->nodeToParentTransform(), 1, 0, 0, 1, 20, 0);
}

TEST_F(NodeTransformTest, InverseIsCachedUntilASetterChangesTheNode)
{
    makeExample();
    LKAffineTransform inverse = node->parentToNodeTransform();
    // The inverse sends the parent point (60, 30), where node origin (0, 0) lands in the worked
    // example, back to (0, 0).
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(60, 30), inverse), 0, 0);
    EXPECT_FALSE(node->inverseDirty());

    node->setPosition(LKPoint(0, 0));
    // With the position at (0, 0) the translation becomes (−40, −20), and the inverse is rebuilt
    // to match instead of returning the cached value.
    expectTransformedPoint(LKPointApplyAffineTransform(LKPoint(-40, -20), node->parentToNodeTransform()), 0, 0);
}

TEST_F(NodeTransformTest, WorldConversionsWalkEveryAncestor)
{
    TransformProbeNode* root = TransformProbeNode::create();
    root->setPosition(LKPoint(100, 0));
    root->setScale(2.0f);
    root->addChild(node);
    node->setPosition(LKPoint(10, 10));
    node->setContentSize(LKSize(10, 10));
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));

    // Node point (0, 0) is 5 left and below its position in the parent: (5, 5), then (110, 10).
    expectTransform(node->nodeToWorldTransform(), 2, 0, 0, 2, 110, 10);
    expectTransformedPoint(node->convertToWorldSpace(LKPoint(0, 0)), 110, 10);
    expectTransformedPoint(node->convertToNodeSpace(LKPoint(110, 10)), 0, 0);
    // The AR variants measure from the anchor. Node point (0, 0) relative to the anchor is (5, 5)
    // in node space, which becomes (10, 10) in the parent and then (100 + 2·10, 0 + 2·10) = (120,
    // 20) in the world.
    expectTransformedPoint(node->convertToWorldSpaceAR(LKPoint(0, 0)), 120, 20);
    expectTransformedPoint(node->convertToNodeSpaceAR(LKPoint(120, 20)), 0, 0);
    // The inverse of scale 2 with translation (110, 10) is scale 0.5 with translation (−110/2,
    // −10/2) = (−55, −5).
    expectTransform(node->worldToNodeTransform(), 0.5f, 0, 0, 0.5f, -55, -5);
}

TEST_F(NodeTransformTest, TransformMultipliesTheModelviewWithVertexZ)
{
    makeExample();
    node->setVertexZ(3.0f);
    node->transform();
    mxMat4 expected = affineMatrix(node->nodeToParentTransform());
    // vertexZ goes into element 14, the z translation of the GL matrix. Everything else comes from
    // the 2D transform.
    expected.mat[14] = 3.0f;
    expectMatrix(modelview(), expected);
}

TEST_F(NodeTransformTest, TransformAncestorsAppliesOnlyTheAncestorsOutermostFirst)
{
    TransformProbeNode* root = TransformProbeNode::create();
    TransformProbeNode* middle = TransformProbeNode::create();
    root->setPosition(LKPoint(10, 0));
    middle->setScale(3.0f);
    node->setPosition(LKPoint(1000, 1000));
    root->addChild(middle);
    middle->addChild(node);

    // Only root is applied for middle, not middle itself. The child sits at (1000, 1000), so any
    // leak of its own transform into the result would show.
    middle->transformAncestors();
    expectMatrix(modelview(), affineMatrix(root->nodeToParentTransform()));

    mxGLLoadIdentity();
    node->transformAncestors();
    // For the child, the result is its ancestors composed so that middle is applied to points
    // first and root last, i.e. root outermost in the modelview.
    expectMatrix(modelview(),
        affineMatrix(
            LKAffineTransformConcat(middle->nodeToParentTransform(), root->nodeToParentTransform())));
}

TEST_F(NodeTransformTest, VisitDrawsWithItsTransformAndRestoresTheModelview)
{
    makeExample();
    TransformProbeNode* child = TransformProbeNode::create();
    child->setPosition(LKPoint(1, 2));
    node->addChild(child);

    // A non-identity starting matrix lets the test tell whether visit multiplies onto the current
    // modelview or replaces it.
    mxGLTranslatef(5, 0, 0);
    mxMat4 before = modelview();
    node->visit();
    // After visit the modelview must equal the one before it, so visit restores whatever it
    // changed.
    expectMatrix(modelview(), before);

    ASSERT_EQ(node->drawnWith.size(), 1u);
    mxMat4 expected;
    mxMat4 own = affineMatrix(node->nodeToParentTransform());
    mxMat4Multiply(&expected, &before, &own);
    expectMatrix(node->drawnWith[0], expected);

    ASSERT_EQ(child->drawnWith.size(), 1u);
    mxMat4 childOwn = affineMatrix(child->nodeToParentTransform());
    mxMat4 childExpected;
    // The child draws with its parent's full drawing matrix times its own transform.
    mxMat4Multiply(&childExpected, &expected, &childOwn);
    expectMatrix(child->drawnWith[0], childExpected);
}

TEST_F(NodeTransformTest, CameraIsAppliedAroundTheAnchor)
{
    node->setContentSize(LKSize(20, 10));
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    node->setPosition(LKPoint(10, 5));
    LKCamera* camera = node->getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(node->getCamera(), camera);
    camera->setEyeXYZ(0, 0, 5);
    camera->setCenterXYZ(1, 0, 0);

    node->transform();

    // The camera is applied around (10, 5), which here is both the anchor in points and the
    // position. The expected matrix is built as the node's affine matrix, then a translation to
    // that point, then the look-at, then the translation back.
    mxMat4 expected = affineMatrix(node->nodeToParentTransform());
    mxMat4 step;
    mxMat4Translation(&step, 10, 5, 0);
    mxMat4Multiply(&expected, &expected, &step);
    mxVec3 eye { 0, 0, 5 }, center { 1, 0, 0 }, up { 0, 1, 0 };
    mxMat4LookAt(&step, &eye, &center, &up);
    mxMat4Multiply(&expected, &expected, &step);
    mxMat4Translation(&step, -10, -5, 0);
    mxMat4Multiply(&expected, &expected, &step);
    expectMatrix(modelview(), expected);
}

TEST_F(NodeTransformTest, CascadeBoxUnitesVisibleChildrenInWorldSpace)
{
    TransformProbeNode* root = TransformProbeNode::create();
    root->setPosition(LKPoint(100, 100));
    root->addChild(node);

    TransformProbeNode* left = TransformProbeNode::create();
    left->setContentSize(LKSize(10, 10));
    left->setPosition(LKPoint(0, 0));
    TransformProbeNode* right = TransformProbeNode::create();
    right->setContentSize(LKSize(10, 20));
    right->setPosition(LKPoint(30, 5));
    TransformProbeNode* hidden = TransformProbeNode::create();
    hidden->setContentSize(LKSize(500, 500));
    hidden->setVisible(false);
    TransformProbeNode* empty = TransformProbeNode::create();
    empty->setPosition(LKPoint(-1000, -1000));
    node->addChild(left);
    node->addChild(right);
    node->addChild(hidden);
    node->addChild(empty);

    // In world space, left covers (100, 100)–(110, 110) and right covers (130, 105)–(140, 125), so
    // their union is (100, 100, 40, 25). The hidden 500 x 500 child and the zero-sized child far
    // away add nothing.
    expectRect(node->getCascadeBoundingBox(), 100, 100, 40, 25);

    // The node's own content joins the union.
    node->setContentSize(LKSize(5, 50));
    // The node's own 5 x 50 content at (100, 100) raises the union's height to 50.
    expectRect(node->getCascadeBoundingBox(), 100, 100, 40, 50);
}

TEST_F(NodeTransformTest, SetCascadeBoxIsUsedOnlyWithAnArea)
{
    node->setContentSize(LKSize(10, 10));
    node->setCascadeBoundingBox(LKRect(1, 2, 0, 100));
    // A stored box with zero width is ignored, and the box computed from the 10 x 10 content is
    // returned instead.
    expectRect(node->getCascadeBoundingBox(), 0, 0, 10, 10);

    node->setCascadeBoundingBox(LKRect(1, 2, 3, 4));
    // A stored box with an area is returned exactly as given, even though it does not match the
    // content.
    expectRect(node->getCascadeBoundingBox(), 1, 2, 3, 4);

    node->resetCascadeBoundingBox();
    expectRect(node->getCascadeBoundingBox(), 0, 0, 10, 10);
}

TEST_F(NodeTransformTest, NodeWithoutSizeOrVisibleChildrenHasAnEmptyCascadeBox)
{
    // With zero content size and no children, every field of the box is zero.
    expectRect(node->getCascadeBoundingBox(), 0, 0, 0, 0);
}

} // namespace
