#pragma once
// The one object that runs the game: it owns the scheduler and the action manager that every node
// uses by default, and knows the window size.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

namespace lark {

class LKActionManager;
class LKScheduler;

enum lkDirectorProjection {
    kLKDirectorProjection2D,
    kLKDirectorProjection3D,
    // The projection matrix is whatever its owner loaded.
    kLKDirectorProjectionCustom,
    kLKDirectorProjectionDefault = kLKDirectorProjection3D,
};

class LKDirector : public LKObject {
public:
    // Created and initialised on first use.
    static LKDirector* sharedDirector();

    LKDirector();
    ~LKDirector() override;

    // Makes the scheduler and the action manager, which runs first of all updates.
    virtual bool init();

    virtual LKScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(LKScheduler* scheduler);
    virtual LKActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(LKActionManager* actionManager);
    // Seconds since the previous frame.
    virtual float getDeltaTime() const { return m_fDeltaTime; }

    bool isPaused() const { return m_bPaused; }

    // Takes the frame rate, the statistics switch and the projection from the configuration; a
    // projection text it does not know leaves the projection as it is.
    void setDefaultValues();
    double getAnimationInterval() const { return m_dAnimationInterval; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    // Premultiplied-alpha blending when on, none when off, set through the GL state cache.
    void setAlphaBlending(bool on);

    // Frames drawn since start.
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    lkDirectorProjection getProjection() const { return m_eProjection; }

    // In points.
    LKSize getWinSize() const { return m_obWinSizeInPoints; }
    LKSize getWinSizeInPixels() const;
    // The GL view sets this to its design resolution; tests set it directly.
    void setWinSize(const LKSize& size) { m_obWinSizeInPoints = size; }
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

protected:
    LKScheduler* m_pScheduler;
    LKActionManager* m_pActionManager;
    float m_fDeltaTime;
    bool m_bPaused;
    LKSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    lkDirectorProjection m_eProjection;
    unsigned int m_uTotalFrames;
};

// GL draw calls issued since the statistics last read it; every draw adds 1.
extern unsigned int g_uNumberOfDraws;

} // namespace lark
