/*
 * Implements each kind of key frame. onEnter writes the frame's own value to the node and, when
 * tweening, stores the difference to the next key frame's value; apply then writes the value plus
 * percent times that difference. Visibility, texture, anchor, z order, inner action and event
 * frames keep the empty base apply, so they act only on entry. A clone is a fresh autoreleased
 * frame of the same kind with the index, tween flag and value copied; the node, timeline and
 * differences are not copied.
 */
#include "studio/TimelineFrame.h"

#include "base/LKNumberValue.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKNode.h"
#include "studio/ActionTimeline.h"
#include "studio/Timeline.h"

namespace studio::timeline {

using lark::LKPoint;

namespace {

// Allocates and autoreleases a frame without any init step.
template <class F> F* createFrame()
{
    F* frame = new F();
    frame->autorelease();
    return frame;
}

// A colour component of the tween: computed in float, truncated, low 8 bits kept.
unsigned char tweenByte(unsigned char from, int delta, float percent)
{
    // Example: from 200, delta -100 and percent 0.5 give 150.
    const float value = static_cast<float>(from) + percent * static_cast<float>(delta);
    return static_cast<unsigned char>(lark::clampToInt(value) & 0xff);
}

} // namespace

// Kinds that only act on entry keep this empty version.
void Frame::apply(float) { }

void Frame::emitEvent()
{
    // The event goes out only when the frame sits in a timeline that has an action timeline.
    if (_timeline && _timeline->getActionTimeline())
        _timeline->getActionTimeline()->emitFrameEvent(this);
}

void Frame::cloneProperty(Frame* source)
{
    // Copies the index and tween flag only; each kind copies its own value after this.
    _frameIndex = source->_frameIndex;
    _tween = source->_tween;
}

VisibleFrame* VisibleFrame::create() { return createFrame<VisibleFrame>(); }

void VisibleFrame::onEnter(Frame*)
{
    if (_node)
        _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    VisibleFrame* frame = create();
    frame->cloneProperty(this);
    frame->_visible = _visible;
    return frame;
}

TextureFrame* TextureFrame::create() { return createFrame<TextureFrame>(); }

void TextureFrame::setNode(lark::LKNode* node)
{
    Frame::setNode(node);
    // For a node that is not a sprite this is null, and onEnter then does nothing.
    _sprite = dynamic_cast<lark::LKSprite*>(node);
}

void TextureFrame::onEnter(Frame*)
{
    if (!_sprite)
        return;
    // A name found in the shared sprite frame cache wins; otherwise the name is loaded as a file.
    lark::LKSpriteFrame* spriteFrame
        = lark::LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(_textureName.c_str());
    if (spriteFrame)
        _sprite->initWithSpriteFrame(spriteFrame);
    else
        _sprite->initWithFile(_textureName.c_str());
}

Frame* TextureFrame::clone()
{
    TextureFrame* frame = create();
    frame->cloneProperty(this);
    frame->_textureName = _textureName;
    return frame;
}

RotationFrame* RotationFrame::create() { return createFrame<RotationFrame>(); }

void RotationFrame::onEnter(Frame* next)
{
    if (!_node)
        return;
    _node->setRotation(_rotation);
    // Example: rotation 30 and next 90 give a difference of 60, so percent 0.5 sets 60. At the
    // last key frame next is this frame, so the difference is 0.
    if (_tween)
        _betweenRotation = static_cast<RotationFrame*>(next)->_rotation - _rotation;
}

void RotationFrame::apply(float percent)
{
    // A zero difference leaves the value written on entry untouched.
    if (_node && _tween && _betweenRotation != 0.0f)
        _node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::clone()
{
    RotationFrame* frame = create();
    frame->cloneProperty(this);
    frame->_rotation = _rotation;
    return frame;
}

SkewFrame* SkewFrame::create() { return createFrame<SkewFrame>(); }

void SkewFrame::write(float x, float y)
{
    // Expects a node; both callers check _node first.
    _node->setSkewX(x);
    _node->setSkewY(y);
}

void SkewFrame::onEnter(Frame* next)
{
    if (!_node)
        return;
    write(_skewX, _skewY);
    if (_tween) {
        auto* other = static_cast<SkewFrame*>(next);
        _betweenSkewX = other->_skewX - _skewX;
        _betweenSkewY = other->_skewY - _skewY;
    }
}

void SkewFrame::apply(float percent)
{
    if (_node && _tween && (_betweenSkewX != 0.0f || _betweenSkewY != 0.0f))
        write(_skewX + percent * _betweenSkewX, _skewY + percent * _betweenSkewY);
}

// Shared by both skew kinds, so RotationSkewFrame's clone copies the same pair.
void SkewFrame::cloneSkew(SkewFrame* source)
{
    cloneProperty(source);
    _skewX = source->_skewX;
    _skewY = source->_skewY;
}

Frame* SkewFrame::clone()
{
    SkewFrame* frame = create();
    frame->cloneSkew(this);
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() { return createFrame<RotationSkewFrame>(); }

void RotationSkewFrame::write(float x, float y)
{
    // onEnter and apply are inherited from SkewFrame, so only these setters differ: skew x 10 sets
    // rotation x 10.
    _node->setRotationX(x);
    _node->setRotationY(y);
}

Frame* RotationSkewFrame::clone()
{
    RotationSkewFrame* frame = create();
    frame->cloneSkew(this);
    return frame;
}

PositionFrame* PositionFrame::create() { return createFrame<PositionFrame>(); }

void PositionFrame::onEnter(Frame* next)
{
    if (!_node)
        return;
    _node->setPosition(_position);
    if (_tween) {
        auto* other = static_cast<PositionFrame*>(next);
        // The difference is taken per axis, so x and y tween independently.
        _betweenX = other->_position.x - _position.x;
        _betweenY = other->_position.y - _position.y;
    }
}

void PositionFrame::apply(float percent)
{
    // Example: position (0, 0), difference (100, 50) and percent 0.2 give (20, 10).
    if (_node && _tween && (_betweenX != 0.0f || _betweenY != 0.0f))
        _node->setPosition(LKPoint(_position.x + percent * _betweenX, _position.y + percent * _betweenY));
}

Frame* PositionFrame::clone()
{
    PositionFrame* frame = create();
    frame->cloneProperty(this);
    frame->_position = _position;
    return frame;
}

ScaleFrame* ScaleFrame::create() { return createFrame<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* next)
{
    if (!_node)
        return;
    // Both axes are written on entry, even when only one changes.
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween) {
        auto* other = static_cast<ScaleFrame*>(next);
        _betweenScaleX = other->_scaleX - _scaleX;
        _betweenScaleY = other->_scaleY - _scaleY;
    }
}

void ScaleFrame::apply(float percent)
{
    if (_node && _tween && (_betweenScaleX != 0.0f || _betweenScaleY != 0.0f)) {
        _node->setScaleX(_scaleX + percent * _betweenScaleX);
        _node->setScaleY(_scaleY + percent * _betweenScaleY);
    }
}

Frame* ScaleFrame::clone()
{
    ScaleFrame* frame = create();
    frame->cloneProperty(this);
    frame->_scaleX = _scaleX;
    frame->_scaleY = _scaleY;
    return frame;
}

AnchorPointFrame* AnchorPointFrame::create() { return createFrame<AnchorPointFrame>(); }

void AnchorPointFrame::onEnter(Frame*)
{
    // The anchor is set only on entry and never tweened.
    if (_node)
        _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone()
{
    AnchorPointFrame* frame = create();
    frame->cloneProperty(this);
    frame->_anchorPoint = _anchorPoint;
    return frame;
}

InnerActionFrame* InnerActionFrame::create() { return createFrame<InnerActionFrame>(); }

// Entering does nothing, so the frame only carries its values.
void InnerActionFrame::onEnter(Frame*) { }

Frame* InnerActionFrame::clone()
{
    InnerActionFrame* frame = create();
    frame->cloneProperty(this);
    frame->_innerActionType = _innerActionType;
    frame->_startFrameIndex = _startFrameIndex;
    return frame;
}

ColorFrame* ColorFrame::create() { return createFrame<ColorFrame>(); }

void ColorFrame::onEnter(Frame* next)
{
    if (!_node)
        return;
    _node->setOpacity(_alpha);
    _node->setColor(_color);
    if (_tween) {
        auto* other = static_cast<ColorFrame*>(next);
        // The differences are ints so they can be negative: alpha 255 to 0 gives -255.
        _betweenAlpha = static_cast<int>(other->_alpha) - static_cast<int>(_alpha);
        _betweenRed = static_cast<int>(other->_color.r) - static_cast<int>(_color.r);
        _betweenGreen = static_cast<int>(other->_color.g) - static_cast<int>(_color.g);
        _betweenBlue = static_cast<int>(other->_color.b) - static_cast<int>(_color.b);
    }
}

void ColorFrame::apply(float percent)
{
    // When all four differences are zero, the colour written on entry stays.
    if (!_node || !_tween || (_betweenAlpha == 0 && _betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0))
        return;
    _node->setOpacity(tweenByte(_alpha, _betweenAlpha, percent));
    lark::lkColor3B color;
    color.r = tweenByte(_color.r, _betweenRed, percent);
    color.g = tweenByte(_color.g, _betweenGreen, percent);
    color.b = tweenByte(_color.b, _betweenBlue, percent);
    _node->setColor(color);
}

Frame* ColorFrame::clone()
{
    ColorFrame* frame = create();
    frame->cloneProperty(this);
    frame->_alpha = _alpha;
    frame->_color = _color;
    return frame;
}

EventFrame* EventFrame::create() { return createFrame<EventFrame>(); }

// Emits each time the timeline enters this frame.
void EventFrame::onEnter(Frame*) { emitEvent(); }

Frame* EventFrame::clone()
{
    EventFrame* frame = create();
    frame->cloneProperty(this);
    frame->_event = _event;
    return frame;
}

ZOrderFrame* ZOrderFrame::create() { return createFrame<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame*)
{
    // The z order is set only on entry.
    if (_node)
        _node->setZOrder(_zOrder);
}

Frame* ZOrderFrame::clone()
{
    ZOrderFrame* frame = create();
    frame->cloneProperty(this);
    frame->_zOrder = _zOrder;
    return frame;
}

} // namespace studio::timeline
