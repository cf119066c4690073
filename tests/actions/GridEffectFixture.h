#pragma once
// Grid effects run on a node with a headless GL context: the node is given a probe grid marked for one
// reuse, so the effect takes it over and the test can read the deformed mesh the effect wrote.

#include "SceneRenderer.h"

#include "actions/LKActionGrid.h"
#include "scene/LKGrid.h"
#include "scene/LKNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lark::testing {

struct Grid3DProbe : LKGrid3D {
    const lkVertex3F& vertexAt(const LKPoint& p) const
    {
        return m_pVertices[static_cast<unsigned int>(p.x * (m_sGridSize.height + 1) + p.y)];
    }
};

struct TiledGridProbe : LKTiledGrid3D {
    const lkQuad3& tileAt(const LKPoint& p) const
    {
        return reinterpret_cast<const lkQuad3*>(
            m_pVertices)[static_cast<unsigned int>(p.x * m_sGridSize.height + p.y)];
    }
};

inline ::testing::AssertionResult vertexNear(
    const lkVertex3F& v, double x, double y, double z, double tolerance = 1e-3)
{
    if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y << ", " << z << ")";
}

inline ::testing::AssertionResult quadNear(const lkQuad3& q, const lkQuad3& e, double tolerance = 1e-3)
{
    const lkVertex3F* got[4] = { &q.bl, &q.br, &q.tl, &q.tr };
    const lkVertex3F* want[4] = { &e.bl, &e.br, &e.tl, &e.tr };
    for (int i = 0; i < 4; ++i) {
        ::testing::AssertionResult r = vertexNear(*got[i], want[i]->x, want[i]->y, want[i]->z, tolerance);
        if (!r)
            return r << " at corner " << i;
    }
    return ::testing::AssertionSuccess();
}

class GridEffectTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        node = LKNode::create();
    }

    template <class Probe> Probe* prepare(const LKSize& size)
    {
        auto* grid = new Probe();
        if (!grid->initWithSize(size)) {
            grid->release();
            return nullptr;
        }
        grid->autorelease();
        grid->setActive(true);
        grid->setReuseGrid(1);
        node->setGrid(grid);
        return grid;
    }

    Grid3DProbe* prepare3D(const LKSize& size) { return prepare<Grid3DProbe>(size); }
    TiledGridProbe* prepareTiled(const LKSize& size) { return prepare<TiledGridProbe>(size); }

    // Starts the action on the node and takes it to normalised time t through whole frames of dt.
    void runTo(LKActionInterval* action, int frames, float dt)
    {
        action->startWithTarget(node);
        for (int i = 0; i < frames; ++i)
            action->step(i == 0 ? 0 : dt);
    }

    LKNode* node = nullptr;
};

} // namespace lark::testing
