/*
 * Turns editor key frames into timed actions. Each subclass constructor sets its frame type.
 * getAction(duration) builds an action toward the frame's own value and passes it to
 * getEasingAction, which wraps it in the ease chosen by the easing type number. The two-argument
 * getAction forwards to the one-argument form, except in rotation frames, which turn by the
 * difference from a source frame. Opacity goes through actionFrameByte so that it fits in a byte.
 */
#include "ui/ActionFrame.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionEaseExtension.h"
#include "actions/LKPropertyActions.h"
#include "platform/LKCommon.h"

#include <cmath>
#include <utility>

namespace lark::extension {

unsigned char actionFrameByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the sign; adding 256 to a negative remainder gives the two's complement low byte.
    double low = std::fmod(std::trunc(value), 256.0);
    if (low < 0)
        low += 256.0;
    // Examples: 300.7 gives 44, -1.5 gives 255 and 255 stays 255.
    return static_cast<unsigned char>(low);
}

// Easing type 0 reaches the default case of getEasingAction, so a new frame has no ease.
ActionFrame::ActionFrame()
    : m_frameType(0)
    , m_frameIndex(0)
    , m_fTime(0)
    , m_easingType(0)
{
}

ActionFrame::~ActionFrame() = default;

LKActionInterval* ActionFrame::getAction(float)
{
    // A null result passes through getEasingAction unchanged.
    LKLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

LKActionInterval* ActionFrame::getAction(float duration, ActionFrame*)
{
    // getAction(duration) is virtual, so the subclass's own version runs here.
    return getAction(duration);
}

void ActionFrame::setEasingParameter(std::vector<float> parameters)
{
    m_easingParameter = std::move(parameters);
}

LKActionInterval* ActionFrame::getEasingAction(LKActionInterval* action)
{
    if (!action)
        return nullptr;
    switch (m_easingType) {
    case -1: {
        // The curve needs all four control values; without them the frame moves linearly.
        if (m_easingParameter.size() < 4)
            return action;
        LKEaseBezierAction* ease = LKEaseBezierAction::create(action);
        if (ease)
            ease->setBezierParamer(
                m_easingParameter[0], m_easingParameter[1], m_easingParameter[2], m_easingParameter[3]);
        return ease;
    }
    // Numbers 1 to 30 come in threes of in, out and in-out per curve: sine, quadratic, cubic,
    // quartic, quintic, exponential, circle, elastic, back and bounce.
    case 1:
        return LKEaseSineIn::create(action);
    case 2:
        return LKEaseSineOut::create(action);
    case 3:
        return LKEaseSineInOut::create(action);
    case 4:
        return LKEaseQuadraticActionIn::create(action);
    case 5:
    case 11: // there is no quartic ease-out
        return LKEaseQuadraticActionOut::create(action);
    case 6:
        return LKEaseQuadraticActionInOut::create(action);
    case 7:
        return LKEaseCubicActionIn::create(action);
    case 8:
        return LKEaseCubicActionOut::create(action);
    case 9:
        return LKEaseCubicActionInOut::create(action);
    case 10:
        return LKEaseQuarticActionIn::create(action);
    case 12:
        return LKEaseQuarticActionInOut::create(action);
    case 13:
        return LKEaseQuinticActionIn::create(action);
    case 14:
        return LKEaseQuinticActionOut::create(action);
    case 15:
        return LKEaseQuinticActionInOut::create(action);
    case 16:
        return LKEaseExponentialIn::create(action);
    case 17:
        return LKEaseExponentialOut::create(action);
    case 18:
        return LKEaseExponentialInOut::create(action);
    case 19:
        return LKEaseCircleActionIn::create(action);
    case 20:
        return LKEaseCircleActionOut::create(action);
    case 21:
        return LKEaseCircleActionInOut::create(action);
    case 22:
        return LKEaseElasticIn::create(action);
    case 23:
        return LKEaseElasticOut::create(action);
    case 24:
        return LKEaseElasticInOut::create(action);
    case 25:
        return LKEaseBackIn::create(action);
    case 26:
        return LKEaseBackOut::create(action);
    case 27:
        return LKEaseBackInOut::create(action);
    case 28:
        return LKEaseBounceIn::create(action);
    case 29:
        return LKEaseBounceOut::create(action);
    case 30:
        return LKEaseBounceInOut::create(action);
    default:
        // Any other number, 0 included, returns the action unwrapped.
        return action;
    }
}

ActionMoveFrame::ActionMoveFrame()
    : m_position(LKPointZero)
{
    m_frameType = kKeyframeMove;
}

LKActionInterval* ActionMoveFrame::getAction(float duration)
{
    // The move goes to an absolute position, so it ends at the frame's point wherever the node
    // starts.
    return getEasingAction(LKMoveTo::create(duration, m_position));
}

ActionScaleFrame::ActionScaleFrame()
    : m_scaleX(1.0f)
    , m_scaleY(1.0f)
{
    m_frameType = kKeyframeScale;
}

LKActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(LKScaleTo::create(duration, m_scaleX, m_scaleY));
}

ActionRotationFrame::ActionRotationFrame()
    : m_rotation(0)
{
    m_frameType = kKeyframeRotate;
}

LKActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(LKRotateTo::create(duration, m_rotation));
}

LKActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* sourceFrame)
{
    auto* source = dynamic_cast<ActionRotationFrame*>(sourceFrame);
    // Without a source frame there is no earlier rotation, so the frame turns to its own angle.
    if (!sourceFrame)
        return getAction(duration);
    // A source of another kind has no rotation to turn from: the frame turns to its own value.
    if (!source)
        return getAction(duration);
    // Example: a source at 30 and this frame at 90 give a turn by 60; a source at 350 and this
    // frame at 10 give -340, with no wrap to the short way.
    return getEasingAction(LKRotateBy::create(duration, m_rotation - source->m_rotation));
}

ActionTintFrame::ActionTintFrame()
    : m_color(lkc3(255, 255, 255))
{
    m_frameType = kKeyframeTint;
}

LKActionInterval* ActionTintFrame::getAction(float duration)
{
    // The tint goes to absolute channel values; the default of white leaves the node's colour
    // unchanged.
    return getEasingAction(LKTintTo::create(duration, m_color.r, m_color.g, m_color.b));
}

ActionFadeFrame::ActionFadeFrame()
    : m_opacity(255)
{
    m_frameType = kKeyframeFade;
}

int ActionFadeFrame::getOpacity() const
{
    // Example: setOpacity(300) stores 300.0, and this returns 44.
    return actionFrameByte(m_opacity);
}

LKActionInterval* ActionFadeFrame::getAction(float duration)
{
    // The stored value is cut to its low byte in the same way as in getOpacity before the fade is
    // built.
    return getEasingAction(LKFadeTo::create(duration, actionFrameByte(m_opacity)));
}

} // namespace lark::extension
