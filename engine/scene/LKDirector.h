#pragma once
// The one object that runs the game: the scene stack and the running scene, the scheduler, the
// action manager and the touch dispatcher every node uses by default, one frame at a time (update,
// clear, scene switch, visit, statistics, present), the projection and GL defaults, and the
// conversion of points between the view and GL.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/TypeInfo.h"
#include "platform/LKTime.h"

#include <set>
#include <string>

namespace lark {

class LKAccelerometer;
class LKActionManager;
class LKArray;
class LKEGLView;
class LKLabelAtlas;
class LKNode;
class LKScene;
class LKScheduler;
class LKKeypadDispatcher;
class LKTouchDispatcher;

// Any int is a value of the type, so a kind the director does not know can be stored and read back.
enum lkDirectorProjection : int {
    kLKDirectorProjection2D,
    kLKDirectorProjection3D,
    // The projection matrix is whatever its owner loaded.
    kLKDirectorProjectionCustom,
    kLKDirectorProjectionDefault = kLKDirectorProjection3D,
};

// GL draw calls since the statistics last read it; the drawing code adds one per draw call.
extern unsigned int g_uNumberOfDraws;

class LKDirector : public LKObject, public TypeInfo {
public:
    // Created and initialised on first use; after the director is purged the next call makes a new one.
    static LKDirector* sharedDirector();

    LKDirector();
    ~LKDirector() override;

    // Settings, an empty scene stack, the scheduler with the action manager first of all updates, the
    // touch dispatcher, the accelerometer and the first autorelease pool.
    virtual bool init();
    unsigned int getClassTypeInfo() override;

    // Seconds per frame; restarts the frame driver at that interval while animating.
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One call of the frame driver: a frame, or the purge that end asked for.
    virtual void mainLoop() = 0;

    virtual LKScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(LKScheduler* scheduler);
    virtual LKActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(LKActionManager* actionManager);
    virtual LKTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    // The GL view, when set, hands its touches to the new dispatcher.
    virtual void setTouchDispatcher(LKTouchDispatcher* touchDispatcher);
    virtual LKKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(LKKeypadDispatcher* keypadDispatcher);
    virtual LKAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    // The director owns the accelerometer and deletes the one it replaces.
    virtual void setAccelerometer(LKAccelerometer* accelerometer);
    // Seconds since the previous frame.
    virtual float getDeltaTime() const { return m_fDeltaTime; }
    // Read by menus and scroll views; the director itself does not use it.
    virtual bool getEnableTouchMove() const { return m_bEnableTouchMove; }
    virtual void setEnableTouchMove(bool enable) { m_bEnableTouchMove = enable; }

    // Takes the frame rate, the statistics switch, the projection and the texture settings from the
    // configuration, each setting's default where the configuration has none; a projection text it
    // does not know leaves the projection as it is. Init runs it.
    void setDefaultValues();
    // The same for the settings a configuration file loaded later adds, and only those: a setting
    // the file leaves out, or names while the configuration already holds it, keeps what was set
    // since. Each goes through its setter, so that the frame driver runs at the interval read back.
    void setDefaultValues(const std::set<std::string>& namedKeys);

    // Adopts the view's design size as the window size and becomes its touch delegate. The view
    // lives for the process and is not owned. Null or the current view changes nothing.
    void setOpenGLView(LKEGLView* openGLView);
    LKEGLView* getOpenGLView() const { return m_pobOpenGLView; }

    // Scene stack. A null scene is refused.
    // Pushes the scene and starts the animation.
    void runWithScene(LKScene* scene);
    // The running scene stays in the stack, exited but not cleaned up.
    void pushScene(LKScene* scene);
    // The top of the stack is replaced; the old scene is cleaned up at the switch. Nothing on an
    // empty stack.
    void replaceScene(LKScene* scene);
    // Popping the last scene ends the director. Nothing on an empty stack.
    void popScene();
    void popToRootScene();
    // Level 0 ends the director; a level at or above the depth, or below 0, changes nothing.
    void popToSceneStackLevel(int level);
    // The director is purged at the next mainLoop.
    void end();

    LKScene* getRunningScene() const { return m_pRunningScene; }
    // The scene the next switch goes to; null when none waits.
    LKScene* getNextScene() const { return m_pNextScene; }
    // Whether the scene being left at the next switch gets cleanup: set by replaceScene, cleared by
    // pushScene. Transitions read it to pass it on to the scene they leave.
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    // Scenes in the stack.
    unsigned int getSceneStackDepth() const;

    // While paused the frame driver runs at 0.25 s and the scheduler stands still; frames are still
    // drawn.
    void pause();
    void resume();
    bool isPaused() const { return m_bPaused; }

    // One frame; the frame driver's mainLoop and every layout of the view call it.
    void drawScene();
    // Switches to the waiting next scene.
    void setNextScene();

    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool displayStats) { m_bDisplayStats = displayStats; }
    // Seconds the last frame's work took; measured while statistics are displayed.
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    // Frames per second as last computed for the statistics.
    float getFrameRate() const { return m_fFrameRate; }
    bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
    // The next frame's delta time is 0, for a frame that follows a long pause in work.
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { m_bNextDeltaTimeZero = nextDeltaTimeZero; }

    // Drawn after the running scene, every frame; null for none.
    LKNode* getNotificationNode() const { return m_pNotificationNode; }
    void setNotificationNode(LKNode* node);

    // In points: the GL view's design resolution.
    LKSize getWinSize() const { return m_obWinSizeInPoints; }
    LKSize getWinSizeInPixels() const;
    // The GL view sets this to its design resolution; tests set it directly.
    void setWinSize(const LKSize& size) { m_obWinSizeInPoints = size; }
    // From the GL view; zero without one.
    LKSize getVisibleSize() const;
    LKPoint getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    // A new factor rebuilds the statistics labels.
    void setContentScaleFactor(float scaleFactor);

    lkDirectorProjection getProjection() const { return m_eProjection; }
    // Viewport over the window, then the matrices of the kind; an unknown kind changes no matrix.
    void setProjection(lkDirectorProjection projection);
    void setViewport();
    // Blending on, depth test off, the current projection and an opaque black clear colour.
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    // Rebuilds the statistics labels after a change of the view or the scale.
    void createStatsLabel();

    // View coordinates (origin at the top left, in design points) to GL coordinates through the
    // current projection and modelview matrices, and back. Without a size or with a singular
    // matrix the point is returned as it is.
    LKPoint convertToGL(const LKPoint& point);
    LKPoint convertToUI(const LKPoint& point);

    // Lets go of cached data that can be loaded again.
    void purgeCachedData();

protected:
    // Leaves the scenes, purges the caches and the singletons, ends the GL view and releases the
    // director.
    void purgeDirector();
    void calculateDeltaTime();
    void showStats();
    void releaseStatsLabels();
    // Every setting when no keys are given, else those the keys name.
    void applySettings(const std::set<std::string>* namedKeys);

    LKScheduler* m_pScheduler;
    LKActionManager* m_pActionManager;
    LKTouchDispatcher* m_pTouchDispatcher;
    LKKeypadDispatcher* m_pKeypadDispatcher;
    LKAccelerometer* m_pAccelerometer;
    float m_fDeltaTime;
    bool m_bEnableTouchMove;
    bool m_bPurgeDirectorInNextLoop;
    LKEGLView* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    LKLabelAtlas* m_pFPSLabel;
    LKLabelAtlas* m_pSPFLabel;
    LKLabelAtlas* m_pDrawsLabel;
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    LKScene* m_pRunningScene;
    // Not retained: the stack holds it until the switch.
    LKScene* m_pNextScene;
    bool m_bSendCleanupToScene;
    LKArray* m_pobScenesStack;
    lk_timeval m_tLastUpdate;
    bool m_bNextDeltaTimeZero;
    lkDirectorProjection m_eProjection;
    LKSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    LKNode* m_pNotificationNode;
};

// The director driven by the display link: its animation is either running or stopped, and a
// stopped director's mainLoop does nothing.
class LKDisplayLinkDirector : public LKDirector {
public:
    LKDisplayLinkDirector()
        : m_bInvalid(false)
    {
    }

    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    // Measures from now and has the frame driver fire at the animation interval.
    void startAnimation() override;
    void mainLoop() override;

    bool isAnimating() const { return !m_bInvalid; }

protected:
    bool m_bInvalid;
};

} // namespace lark
