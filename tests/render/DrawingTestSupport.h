#pragma once
// A scene renderer for the drawing tests: a node whose draw runs a test's function, and a fixture
// that lets the drawing primitives' program go with the context it was made for.

#include "SceneRenderer.h"

#include "platform/LKES2Renderer.h"
#include "render/LKDrawingPrimitives.h"
#include "scene/LKNode.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <functional>
#include <utility>

namespace lark::testing {

class CallbackNode : public LKNode {
public:
    static CallbackNode* create(std::function<void()> onDraw)
    {
        CallbackNode* node = new CallbackNode();
        node->m_onDraw = std::move(onDraw);
        node->autorelease();
        return node;
    }

    void draw() override
    {
        if (m_onDraw)
            m_onDraw();
    }

private:
    std::function<void()> m_onDraw;
};

class DrawingTest : public SceneRendererTest {
protected:
    void TearDown() override
    {
        lkDrawFree();
        lkDrawColor4F(1, 1, 1, 1);
        SceneRendererTest::TearDown();
    }

    // A scene holding the node.
    static LKScene* sceneWith(LKNode* node)
    {
        LKScene* scene = LKScene::create();
        scene->addChild(node);
        return scene;
    }

    // Renders one frame of a scene whose only drawing is the function.
    Framebuffer renderDrawing(std::function<void()> onDraw)
    {
        return render(sceneWith(CallbackNode::create(std::move(onDraw))));
    }

    // The shared view is made without one; a packed depth and stencil buffer is added once, before
    // the first clipping node reads the stencil bits.
    static void giveTheViewAStencil()
    {
        static GLuint buffer = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, surfaceView()->renderer()->defaultFrameBuffer());
        if (!buffer) {
            glGenRenderbuffers(1, &buffer);
            glBindRenderbuffer(GL_RENDERBUFFER, buffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kWidth, kHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
            ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
        }
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        ASSERT_EQ(bits, 8);
    }

    // Whether anything was drawn at the pixel: the director clears to opaque black.
    static bool covered(const Framebuffer& frame, int x, int y)
    {
        const RGBA p = frame.at(x, y);
        return p.r > 0 || p.g > 0 || p.b > 0;
    }

    // Whether any pixel within the distance (a square) was drawn: line rasterisation may put an
    // edge on either side of a pixel boundary.
    static bool coveredNear(const Framebuffer& frame, int x, int y, int distance = 1)
    {
        for (int dy = -distance; dy <= distance; ++dy)
            for (int dx = -distance; dx <= distance; ++dx)
                if (covered(frame, x + dx, y + dy))
                    return true;
        return false;
    }
};

} // namespace lark::testing
