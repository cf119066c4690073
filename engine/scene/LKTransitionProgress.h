#pragma once
// Transitions that snapshot one scene into a render texture and reveal or cover the other scene by
// running a progress timer over that snapshot.

#include "scene/LKTransition.h"

namespace lark {

class LKProgressTimer;
class LKRenderTexture;

class LKTransitionProgress : public LKTransitionScene {
public:
    LKTransitionProgress();

    // Without a snapshot or a progress node the transition goes straight to the in scene.
    void onEnter() override;
    void onExit() override;
    void sceneOrder() override;

protected:
    // The progress node over the snapshot; none here.
    virtual LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture);
    // Snapshots the out scene and runs from 100 to 0.
    virtual void setupTransition();

    float m_fTo;
    float m_fFrom;
    // One of the two scenes, which the transition already holds.
    LKScene* m_pSceneToBeModified;
};

// Shrinks the out scene's snapshot away anticlockwise.
class LKTransitionProgressRadialCCW : public LKTransitionProgress {
public:
    static LKTransitionProgressRadialCCW* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
};

class LKTransitionProgressRadialCW : public LKTransitionProgress {
public:
    static LKTransitionProgressRadialCW* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
};

class LKTransitionProgressHorizontal : public LKTransitionProgress {
public:
    static LKTransitionProgressHorizontal* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
};

class LKTransitionProgressVertical : public LKTransitionProgress {
public:
    static LKTransitionProgressVertical* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
};

// Grows the in scene's snapshot from the centre over both scenes.
class LKTransitionProgressInOut : public LKTransitionProgress {
public:
    static LKTransitionProgressInOut* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
    void sceneOrder() override;
    void setupTransition() override;
};

// Shrinks the out scene's snapshot toward the centre.
class LKTransitionProgressOutIn : public LKTransitionProgress {
public:
    static LKTransitionProgressOutIn* create(float t, LKScene* scene);

protected:
    LKProgressTimer* progressTimerNodeWithRenderTexture(LKRenderTexture* texture) override;
};

} // namespace lark
