#pragma once
// Scene transitions: temporary scenes that stand between the running scene and a new one. A
// transition keeps both scenes alive, draws both, animates them with ordinary actions, drops touch
// events from its entry to its exit, and replaces itself with the incoming scene when its actions
// call finish.

#include "base/LKGeometry.h"
#include "base/LKTypes.h"
#include "scene/LKScene.h"

namespace lark {

class LKActionInterval;
class LKGridAction;
class LKRenderTexture;

class LKTransitionScene : public LKScene {
public:
    LKTransitionScene();
    ~LKTransitionScene() override;

    // Null for a null scene or the running scene itself. A bare transition starts no action and so
    // never finishes by itself.
    static LKTransitionScene* create(float t, LKScene* scene);

    void draw() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    virtual bool initWithDuration(float t, LKScene* scene);
    virtual void sceneOrder();

    // Called by the transition's own actions when the animation is over.
    void finish();
    void hideOutShowIn();

    LKScene* getInScene() const { return m_pInScene; }
    LKScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

protected:
    void setNewScene(float dt);
    // Whether the director is switching to the in scene, which then takes it over.
    bool isInSceneHandedOver() const;
    // Gives the target the grid the action would make, ready for the action to take over, so a grid
    // that cannot be made is known before the transition leaves touches off. False then.
    static bool prepareGrid(LKNode* target, LKGridAction* action);
    // A render texture of the window's size in points, for a snapshot of a scene: with a depth and
    // stencil buffer when the frame buffer drawn into has a stencil, so that clipping nodes clip in
    // the snapshot as they do there. Null when none can be made.
    static LKRenderTexture* createSnapshot();
    // Draws the scene into the snapshot over the colour, with depth and stencil cleared as the
    // window's are.
    static void drawSnapshot(LKRenderTexture* snapshot, LKScene* scene, const lkColor4F& colour);

    LKScene* m_pInScene;
    LKScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanupToScene;
    // Whether the director switched to the in scene when the transition was left.
    bool m_bInSceneHandedOver;
};

// Transitions that ease their main action.
class LKTransitionEaseScene {
public:
    virtual ~LKTransitionEaseScene() = default;
    virtual LKActionInterval* easeActionWithAction(LKActionInterval* action) = 0;
};

typedef enum {
    kLKTransitionOrientationLeftOver = 0,
    kLKTransitionOrientationRightOver = 1,
    kLKTransitionOrientationUpOver = 0,
    kLKTransitionOrientationDownOver = 1,
} tOrientation;

class LKTransitionSceneOriented : public LKTransitionScene {
public:
    static LKTransitionSceneOriented* create(float t, LKScene* scene, tOrientation orientation);
    using LKTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, LKScene* scene, tOrientation orientation);

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation = kLKTransitionOrientationLeftOver;
};

// The out scene shrinks and spins away, then the in scene spins and grows in.
class LKTransitionRotoZoom : public LKTransitionScene {
public:
    static LKTransitionRotoZoom* create(float t, LKScene* scene);
    void onEnter() override;
};

// The out scene shrinks and jumps away, the in scene jumps in and grows.
class LKTransitionJumpZoom : public LKTransitionScene {
public:
    static LKTransitionJumpZoom* create(float t, LKScene* scene);
    void onEnter() override;
};

// The in scene moves in from the left over the out scene.
class LKTransitionMoveInL : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionMoveInL* create(float t, LKScene* scene);
    void onEnter() override;

    virtual void initScenes();
    virtual LKActionInterval* action();
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

class LKTransitionMoveInR : public LKTransitionMoveInL {
public:
    static LKTransitionMoveInR* create(float t, LKScene* scene);
    void initScenes() override;
};

class LKTransitionMoveInT : public LKTransitionMoveInL {
public:
    static LKTransitionMoveInT* create(float t, LKScene* scene);
    void initScenes() override;
};

class LKTransitionMoveInB : public LKTransitionMoveInL {
public:
    static LKTransitionMoveInB* create(float t, LKScene* scene);
    void initScenes() override;
};

// Both scenes slide: the in scene comes from the left and pushes the out scene away.
class LKTransitionSlideInL : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionSlideInL* create(float t, LKScene* scene);
    void onEnter() override;
    void sceneOrder() override;

    virtual void initScenes();
    virtual LKActionInterval* action();
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

class LKTransitionSlideInR : public LKTransitionSlideInL {
public:
    static LKTransitionSlideInR* create(float t, LKScene* scene);
    void sceneOrder() override;
    void initScenes() override;
    LKActionInterval* action() override;
};

class LKTransitionSlideInT : public LKTransitionSlideInL {
public:
    static LKTransitionSlideInT* create(float t, LKScene* scene);
    void sceneOrder() override;
    void initScenes() override;
    LKActionInterval* action() override;
};

class LKTransitionSlideInB : public LKTransitionSlideInL {
public:
    static LKTransitionSlideInB* create(float t, LKScene* scene);
    void sceneOrder() override;
    void initScenes() override;
    LKActionInterval* action() override;
};

// The out scene shrinks away while the in scene grows.
class LKTransitionShrinkGrow : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionShrinkGrow* create(float t, LKScene* scene);
    void onEnter() override;
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

// Flips through the orbit camera: the out scene turns away, then the in scene turns in.
#define LK_FLIP_TRANSITION(Name)                                                                             \
    class Name : public LKTransitionSceneOriented {                                                          \
    public:                                                                                                  \
        static Name* create(float t, LKScene* scene, tOrientation orientation);                              \
        static Name* create(float t, LKScene* scene);                                                        \
        void onEnter() override;                                                                             \
    }

LK_FLIP_TRANSITION(LKTransitionFlipX);
LK_FLIP_TRANSITION(LKTransitionFlipY);
LK_FLIP_TRANSITION(LKTransitionFlipAngular);
LK_FLIP_TRANSITION(LKTransitionZoomFlipX);
LK_FLIP_TRANSITION(LKTransitionZoomFlipY);
LK_FLIP_TRANSITION(LKTransitionZoomFlipAngular);

#undef LK_FLIP_TRANSITION

// Fades to a colour, then from it to the in scene.
class LKTransitionFade : public LKTransitionScene {
public:
    // Black without a colour.
    static LKTransitionFade* create(float duration, LKScene* scene, const lkColor3B& color);
    static LKTransitionFade* create(float duration, LKScene* scene);

    bool initWithDuration(float t, LKScene* scene) override;
    virtual bool initWithDuration(float t, LKScene* scene, const lkColor3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    lkColor4B m_tColor = { 0, 0, 0, 0 };
};

// Cross-fades snapshots of both scenes. A snapshot that cannot be taken ends the transition at once.
class LKTransitionCrossFade : public LKTransitionScene {
public:
    static LKTransitionCrossFade* create(float t, LKScene* scene);

    void draw() override;
    void onEnter() override;
    void onExit() override;
};

// The out scene's tiles turn off in random order over the in scene.
class LKTransitionTurnOffTiles : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionTurnOffTiles* create(float t, LKScene* scene);
    void onEnter() override;
    void sceneOrder() override;
    // The action unchanged.
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

// Alternate columns of the out scene slide away, then the in scene's slide in.
class LKTransitionSplitCols : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionSplitCols* create(float t, LKScene* scene);
    void onEnter() override;

    virtual LKActionInterval* action();
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

class LKTransitionSplitRows : public LKTransitionSplitCols {
public:
    static LKTransitionSplitRows* create(float t, LKScene* scene);
    LKActionInterval* action() override;
};

// The out scene's tiles shrink away in a sweep toward the top right.
class LKTransitionFadeTR : public LKTransitionScene, public LKTransitionEaseScene {
public:
    static LKTransitionFadeTR* create(float t, LKScene* scene);
    void onEnter() override;
    void sceneOrder() override;

    virtual LKActionInterval* actionWithSize(const LKSize& size);
    // The action unchanged.
    LKActionInterval* easeActionWithAction(LKActionInterval* action) override;
};

class LKTransitionFadeBL : public LKTransitionFadeTR {
public:
    static LKTransitionFadeBL* create(float t, LKScene* scene);
    LKActionInterval* actionWithSize(const LKSize& size) override;
};

class LKTransitionFadeUp : public LKTransitionFadeTR {
public:
    static LKTransitionFadeUp* create(float t, LKScene* scene);
    LKActionInterval* actionWithSize(const LKSize& size) override;
};

class LKTransitionFadeDown : public LKTransitionFadeTR {
public:
    static LKTransitionFadeDown* create(float t, LKScene* scene);
    LKActionInterval* actionWithSize(const LKSize& size) override;
};

} // namespace lark
