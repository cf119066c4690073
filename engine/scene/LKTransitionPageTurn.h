#pragma once
// Turns the out scene off the screen like a book page, or, backwards, turns the in scene onto it.

#include "scene/LKTransition.h"

namespace lark {

class LKTransitionPageTurn : public LKTransitionScene {
public:
    LKTransitionPageTurn();

    // Null for a null scene or the running scene itself.
    static LKTransitionPageTurn* create(float t, LKScene* scene, bool backwards);
    using LKTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, LKScene* scene, bool backwards);

    // The page-turn effect over the grid, played backwards for a backwards turn.
    LKActionInterval* actionWithSize(const LKSize& vector);

    void onEnter() override;
    void sceneOrder() override;

protected:
    bool m_bBack;
};

} // namespace lark
