#pragma once
// Draws filtered sprites through the director into the headless view and probes their pixels.

#include "SceneRenderer.h"
#include "../render/SpriteTestSupport.h"

#include "filters/LKFilteredSprite.h"
#include "scene/LKScene.h"

namespace lark::testing {

class FilterTest : public SceneRendererTest {
protected:
    // The sprite's centre lands on this pixel; each texel of a 4 x 4 texture covers 8 x 8 pixels.
    static constexpr int kCentre = 32;

    // Shows the node alone (over the background, when given) and draws one frame.
    Framebuffer show(LKNode* node, float scale = 8, LKNode* background = nullptr)
    {
        LKScene* scene = LKScene::create();
        if (background)
            scene->addChild(background);
        node->setScale(scale);
        node->setPosition(LKPoint(kCentre, kCentre));
        scene->addChild(node);
        return render(scene);
    }

    Framebuffer redraw() { return render(nullptr); }

    // A one-filter sprite of a w x h texture of one colour.
    static extension::LKFilteredSpriteWithOne* solidSprite(
        unsigned int w, unsigned int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return extension::LKFilteredSpriteWithOne::createWithTexture(TestTexture::solid(w, h, r, g, b, a));
    }
};

} // namespace lark::testing
