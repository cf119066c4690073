#include "scene/LKScene.h"

#include "scene/LKDirector.h"

namespace lark {

LKScene::LKScene()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(LKPoint(0.5f, 0.5f));
}

LKScene::~LKScene() { }

LKScene* LKScene::create()
{
    LKScene* scene = new LKScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool LKScene::init()
{
    setContentSize(LKDirector::sharedDirector()->getWinSize());
    return true;
}

void LKScene::visit()
{
    g_drawOrder = 0;
    LKNode::visit();
}

} // namespace lark
