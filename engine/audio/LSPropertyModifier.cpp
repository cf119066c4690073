/*
 * Animates one float property of a retained target as a parameter t runs from 0 to 1.
 * LSFloatInterpolator turns t into a value along the chosen curve. LSPropertyModifier::modify
 * passes that value to setTargetProperty, which each subclass maps to a setter of its target type;
 * at t of 1 or more it sets the exact end value and can stop the target. The base class's property
 * hooks do nothing.
 */
#include "audio/LSPropertyModifier.h"

#include "audio/LSLongAudioSource.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSSoundSource.h"

#include <cmath>

namespace lark {

float LSFloatInterpolator::interpolate(float t) const
{
    // Written as !(t < 1) so that t of 1, above 1 or NaN all give the end value.
    if (!(t < 1.0f))
        return m_end;
    switch (m_type) {
    case kLSInterpolationLinear:
        return m_start + (m_end - m_start) * t;
    case kLSInterpolationSCurve: {
        // This is the smoothstep curve 3t²−2t³, computed in double: t = 0.5 gives 0.5, and t =
        // 0.25 gives 0.15625.
        const float u = static_cast<float>(static_cast<double>(t) * t * (3.0 - 2.0 * t));
        return m_start + u * (m_end - m_start);
    }
    case kLSInterpolationExponential:
        if (m_end > m_start) {
            // The start is returned exactly because the formula below would give 2^-10 − 0.001,
            // slightly below zero.
            if (t == 0.0f)
                return m_start;
            // For a rising curve at t = 0.5 the fraction is 2^-5 − 0.001 = 0.03025, so most of the
            // change comes late.
            return m_start + (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f) * (m_end - m_start);
        }
        // Falling or flat ranges use the eased-out form: at t = 0.5 the fraction is 1 − 2^-5 =
        // 0.96875.
        return m_start + (m_end - m_start) * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        // An unknown type yields 0, not either endpoint.
        return 0.0f;
    }
}

LSPropertyModifier::LSPropertyModifier(LKObject* target, int interpolationType, float startValue, float endValue)
{
    init(target, interpolationType, startValue, endValue);
}

LSPropertyModifier::~LSPropertyModifier()
{
    delete m_interpolator;
    if (m_target)
        m_target->release();
}

void LSPropertyModifier::init(LKObject* target, int interpolationType, float startValue, float endValue)
{
    // The new target is retained before the old one is released, so re-initialising with the same
    // object never drops its last reference in between.
    if (target)
        target->retain();
    if (m_target)
        m_target->release();
    m_target = target;
    delete m_interpolator;
    m_interpolator = new LSFloatInterpolator(interpolationType, startValue, endValue);
    m_startValue = startValue;
    m_endValue = endValue;
    // Each init clears the stop flag, so it must be set after init if wanted.
    m_stopTargetWhenComplete = false;
}

void LSPropertyModifier::modify(float t)
{
    if (!m_target)
        return;
    if (t < 1.0f) {
        setTargetProperty(m_interpolator->interpolate(t));
        return;
    }
    // The end value is set directly rather than interpolated, so the last step lands on it exactly
    // for any curve.
    setTargetProperty(m_endValue);
    if (m_stopTargetWhenComplete)
        stopTarget();
}

void LSPropertyModifier::setStartValue(float value)
{
    m_startValue = value;
    // The interpolator computes the values, so it must change with m_startValue; changing
    // m_startValue alone would leave the curve as it was.
    m_interpolator->setStart(value);
}

void LSPropertyModifier::setEndValue(float value)
{
    m_endValue = value;
    m_interpolator->setEnd(value);
}

int LSPropertyModifier::interpolationType() const
{
    return m_interpolator->interpolationType();
}

void LSPropertyModifier::setInterpolationType(int type)
{
    m_interpolator->setInterpolationType(type);
}

const std::type_info& LSPropertyModifier::allowableType() const
{
    // Subclasses return the type their target must have, which their static_casts assume.
    return typeid(LKObject);
}

void LSPropertyModifier::setTargetProperty(float)
{
}

float LSPropertyModifier::getTargetProperty()
{
    return 0.0f;
}

void LSPropertyModifier::stopTarget()
{
}

LSLongAudioSourceFader::LSLongAudioSourceFader(
    LSLongAudioSource* target, int interpolationType, float startValue, float endValue)
    : LSPropertyModifier(target, interpolationType, startValue, endValue)
{
}

const std::type_info& LSLongAudioSourceFader::allowableType() const
{
    return typeid(LSLongAudioSource);
}

void LSLongAudioSourceFader::setTargetProperty(float value)
{
    static_cast<LSLongAudioSource*>(m_target)->setVolume(value);
}

float LSLongAudioSourceFader::getTargetProperty()
{
    return static_cast<LSLongAudioSource*>(m_target)->volume();
}

void LSLongAudioSourceFader::stopTarget()
{
    // Pausing keeps the music's position, whereas the sound source fader stops its source.
    static_cast<LSLongAudioSource*>(m_target)->pause();
}

LSSoundSourceFader::LSSoundSourceFader(LSSoundSource* target, int interpolationType, float startValue, float endValue)
    : LSPropertyModifier(target, interpolationType, startValue, endValue)
{
}

const std::type_info& LSSoundSourceFader::allowableType() const
{
    return typeid(LSSoundSource);
}

void LSSoundSourceFader::setTargetProperty(float value)
{
    static_cast<LSSoundSource*>(m_target)->setGain(value);
}

float LSSoundSourceFader::getTargetProperty()
{
    return static_cast<LSSoundSource*>(m_target)->gain();
}

void LSSoundSourceFader::stopTarget()
{
    static_cast<LSSoundSource*>(m_target)->stop();
}

void LSSoundSourcePanner::setTargetProperty(float value)
{
    static_cast<LSSoundSource*>(m_target)->setPan(value);
}

float LSSoundSourcePanner::getTargetProperty()
{
    return static_cast<LSSoundSource*>(m_target)->pan();
}

void LSSoundSourcePitchBender::setTargetProperty(float value)
{
    static_cast<LSSoundSource*>(m_target)->setPitch(value);
}

float LSSoundSourcePitchBender::getTargetProperty()
{
    return static_cast<LSSoundSource*>(m_target)->pitch();
}

LSSoundEngineFader::LSSoundEngineFader(LSSoundEngine* target, int interpolationType, float startValue, float endValue)
    : LSPropertyModifier(target, interpolationType, startValue, endValue)
{
}

const std::type_info& LSSoundEngineFader::allowableType() const
{
    return typeid(LSSoundEngine);
}

void LSSoundEngineFader::setTargetProperty(float value)
{
    static_cast<LSSoundEngine*>(m_target)->setMasterGain(value);
}

float LSSoundEngineFader::getTargetProperty()
{
    return static_cast<LSSoundEngine*>(m_target)->masterGain();
}

void LSSoundEngineFader::stopTarget()
{
    // Stops every sound of the engine, not only its gain.
    static_cast<LSSoundEngine*>(m_target)->stopAllSounds();
}

} // namespace lark
