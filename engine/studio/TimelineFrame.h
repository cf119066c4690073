#pragma once
// Key frames of node-tree timelines: each holds one property's value at its frame index, writes it
// to the node when entered and, when it tweens, moves towards the next key frame's value.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKTypes.h"

#include <string>

namespace lark {
class LKNode;
class LKSprite;
} // namespace lark

namespace studio::timeline {

class Timeline;

class Frame : public lark::LKObject {
public:
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // Not retained.
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    // Not retained; null writes nothing.
    virtual void setNode(lark::LKNode* node) { _node = node; }
    virtual lark::LKNode* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }

    // `next` is the key frame after this one, or this frame at the end; it is of the same class.
    virtual void onEnter(Frame* next) = 0;
    // percent runs from 0 at this key frame towards 1 at the next.
    virtual void apply(float percent);
    // Autoreleased; values, frame index and tween flag only.
    virtual Frame* clone() = 0;
    // Hands the frame to the action timeline of its timeline, when there is one.
    virtual void emitEvent();

protected:
    void cloneProperty(Frame* source);

    unsigned int _frameIndex = 0;
    bool _tween = true;
    Timeline* _timeline = nullptr;
    lark::LKNode* _node = nullptr;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

private:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    // Keeps the node as a sprite too when it is one.
    void setNode(lark::LKNode* node) override;
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setTexture(const std::string& texture) { _textureName = texture; }
    const std::string& getTexture() const { return _textureName; }

private:
    std::string _textureName;
    lark::LKSprite* _sprite = nullptr;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    void onEnter(Frame* next) override;
    void apply(float percent) override;
    Frame* clone() override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

private:
    float _rotation = 0.0f;
    float _betweenRotation = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    void onEnter(Frame* next) override;
    void apply(float percent) override;
    Frame* clone() override;
    void setSkewX(float skew) { _skewX = skew; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skew) { _skewY = skew; }
    float getSkewY() const { return _skewY; }

protected:
    // The node setters of the pair: skew here, rotation in RotationSkewFrame.
    virtual void write(float x, float y);
    void cloneSkew(SkewFrame* source);

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

// The skew pair used as rotation x and rotation y.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    Frame* clone() override;

protected:
    void write(float x, float y) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void onEnter(Frame* next) override;
    void apply(float percent) override;
    Frame* clone() override;
    void setPosition(const lark::LKPoint& position) { _position = position; }
    const lark::LKPoint& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

private:
    lark::LKPoint _position;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void onEnter(Frame* next) override;
    void apply(float percent) override;
    Frame* clone() override;
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setAnchorPoint(const lark::LKPoint& point) { _anchorPoint = point; }
    const lark::LKPoint& getAnchorPoint() const { return _anchorPoint; }

private:
    lark::LKPoint _anchorPoint { 0.5f, 0.5f };
};

// Carried and copied; drives nothing.
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setStartFrameIndex(int frameIndex) { _startFrameIndex = frameIndex; }
    int getStartFrameIndex() const { return _startFrameIndex; }

private:
    int _innerActionType = 0;
    int _startFrameIndex = 0;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void onEnter(Frame* next) override;
    void apply(float percent) override;
    Frame* clone() override;
    void setAlpha(unsigned char alpha) { _alpha = alpha; }
    unsigned char getAlpha() const { return _alpha; }
    void setColor(const lark::lkColor3B& color) { _color = color; }
    const lark::lkColor3B& getColor() const { return _color; }

private:
    unsigned char _alpha = 255;
    lark::lkColor3B _color { 255, 255, 255 };
    int _betweenAlpha = 0;
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class EventFrame : public Frame {
public:
    static EventFrame* create();
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

private:
    std::string _event;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void onEnter(Frame* next) override;
    Frame* clone() override;
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

private:
    int _zOrder = 0;
};

} // namespace studio::timeline
