#pragma once
// One key frame of a UI editor animation: a value of one kind (position, scale, rotation, tint,
// opacity) at a frame number, with an easing. A frame builds the action that takes a node from
// wherever it is to its value over a given duration.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKTypes.h"

#include <vector>

namespace lark {
class LKActionInterval;
}

namespace lark::extension {

// The frame kinds; each is also the index of the list an action node keeps such frames in.
enum FrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

class ActionFrame : public LKObject {
public:
    ActionFrame();
    ~ActionFrame() override;

    // The base logs that it needs a definition and returns null.
    virtual LKActionInterval* getAction(float duration);
    // The source frame is where the previous frame left off; only rotations read it.
    virtual LKActionInterval* getAction(float duration, ActionFrame* sourceFrame);
    virtual void setEasingParameter(std::vector<float> parameters);
    // Wraps the action in the ease the easing type names; null for a null action.
    virtual LKActionInterval* getEasingAction(LKActionInterval* action);

    void setFrameIndex(int index) { m_frameIndex = index; }
    int getFrameIndex() const { return m_frameIndex; }
    void setFrameTime(float time) { m_fTime = time; }
    float getFrameTime() const { return m_fTime; }
    void setFrameType(int type) { m_frameType = type; }
    int getFrameType() const { return m_frameType; }
    void setEasingType(int type) { m_easingType = type; }
    int getEasingType() const { return m_easingType; }
    const std::vector<float>& getEasingParameter() const { return m_easingParameter; }

protected:
    int m_frameType;
    int m_frameIndex;
    float m_fTime;
    int m_easingType;
    std::vector<float> m_easingParameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame();
    void setPosition(LKPoint position) { m_position = position; }
    LKPoint getPosition() const { return m_position; }
    LKActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    LKPoint m_position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame();
    void setScaleX(float scaleX) { m_scaleX = scaleX; }
    float getScaleX() const { return m_scaleX; }
    void setScaleY(float scaleY) { m_scaleY = scaleY; }
    float getScaleY() const { return m_scaleY; }
    LKActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float m_scaleX;
    float m_scaleY;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame();
    void setRotation(float rotation) { m_rotation = rotation; }
    float getRotation() const { return m_rotation; }
    LKActionInterval* getAction(float duration) override;
    // With a source frame: a turn by the difference from the source's rotation.
    LKActionInterval* getAction(float duration, ActionFrame* sourceFrame) override;

protected:
    float m_rotation;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame();
    void setColor(lkColor3B color) { m_color = color; }
    lkColor3B getColor() const { return m_color; }
    LKActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    lkColor3B m_color;
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame();
    void setOpacity(int opacity) { m_opacity = static_cast<float>(opacity); }
    int getOpacity() const;
    LKActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float m_opacity;
};

// The low 8 bits of a value's integer part, as an opacity or colour channel; 0 when not finite.
unsigned char actionFrameByte(double value);

} // namespace lark::extension
