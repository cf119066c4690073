#pragma once
// The platform-neutral half of the engine's view of the screen: design resolution, viewport and
// scissor boxes, and the touch slots that turn platform touches into touch sets.

#include "base/LKGeometry.h"

namespace lark {

class LKSet;
class LKEvent;

enum ResolutionPolicy {
    // Stretch: independent scales on both axes.
    kResolutionExactFit,
    // One scale, the larger of the two; the overflow is cut off.
    kResolutionNoBorder,
    // One scale, the smaller of the two; bars where the frame is larger.
    kResolutionShowAll,
    // The height fits; the design width is recomputed.
    kResolutionFixedHeight,
    // The width fits; the design height is recomputed.
    kResolutionFixedWidth,
    kResolutionUnKnown,
};

// Receives the touch sets of the GL view; the event is always null.
class EGLTouchDelegate {
public:
    virtual void touchesBegan(LKSet* touches, LKEvent* event) = 0;
    virtual void touchesMoved(LKSet* touches, LKEvent* event) = 0;
    virtual void touchesEnded(LKSet* touches, LKEvent* event) = 0;
    virtual void touchesCancelled(LKSet* touches, LKEvent* event) = 0;
    virtual ~EGLTouchDelegate() { }
};

// A GL viewport or scissor box in whole pixels.
struct LKGLBox {
    int x;
    int y;
    int width;
    int height;
};

class LKEGLViewProtocol {
public:
    // The touch slots shared by every view.
    static constexpr int kMaxTouches = 5;
    static constexpr int kMaxViewNameLength = 49;

    LKEGLViewProtocol();
    virtual ~LKEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual const LKSize& getFrameSize() const;
    // Sets the frame size and the design size alike.
    virtual void setFrameSize(float width, float height);
    virtual LKSize getVisibleSize() const;
    virtual LKPoint getVisibleOrigin() const;
    // A zero side changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const LKSize& getDesignResolutionSize() const;
    virtual void setTouchDelegate(EGLTouchDelegate* delegate);

    // Design-space rectangles onto the GL viewport and scissor box.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual LKRect getScissorRect();

    // Null or empty changes nothing; longer names are cut.
    virtual void setViewName(const char* viewName);

    // Parallel arrays of platform touch identifiers and positions in frame pixels.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    const LKRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }

    // The pixel box a design-space rectangle lands on, each side truncated toward zero.
    LKGLBox boxInPixels(float x, float y, float w, float h) const;
    // The design-space rectangle of a pixel box.
    LKRect rectInPoints(float x, float y, float w, float h) const;
    const char* getViewName() const { return m_szViewName; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

    LKEGLViewProtocol(const LKEGLViewProtocol&) = delete;
    LKEGLViewProtocol& operator=(const LKEGLViewProtocol&) = delete;

protected:
    // Removes the touches from their slots and fills the set with them.
    void getSetOfTouchesEndOrCancel(LKSet& set, int num, int ids[], float xs[], float ys[]);

    EGLTouchDelegate* m_pDelegate;
    LKSize m_obScreenSize;
    LKSize m_obDesignResolutionSize;
    LKRect m_obViewPortRect;
    char m_szViewName[kMaxViewNameLength + 1];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

} // namespace lark
