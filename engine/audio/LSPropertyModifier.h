#pragma once
// Moving one float property of a sound object from a start value to an end value as the caller
// feeds in the elapsed fraction of a fade: gain, pan or pitch of a sound source, the engine's master
// gain, a long audio source's volume.

#include "base/LKObject.h"

#include <typeinfo>

namespace lark {

class LSLongAudioSource;
class LSSoundEngine;
class LSSoundSource;

// Interpolation types.
constexpr int kLSInterpolationLinear = 0;
constexpr int kLSInterpolationSCurve = 1;
constexpr int kLSInterpolationExponential = 2;

class LSFloatInterpolator {
public:
    LSFloatInterpolator(int type, float start, float end) : m_start(start), m_end(end), m_type(type) {}

    // The end at t of 1 or more (or not a number); 0 for an unknown type.
    float interpolate(float t) const;

    float start() const { return m_start; }
    void setStart(float start) { m_start = start; }
    float end() const { return m_end; }
    void setEnd(float end) { m_end = end; }
    int interpolationType() const { return m_type; }
    void setInterpolationType(int type) { m_type = type; }

private:
    float m_start;
    float m_end;
    int m_type;
};

class LSPropertyModifier : public LKObject {
public:
    // Retains the target.
    LSPropertyModifier(LKObject* target, int interpolationType, float startValue, float endValue);
    ~LSPropertyModifier() override;

    // Starts over with another target, letting the earlier one go.
    void init(LKObject* target, int interpolationType, float startValue, float endValue);

    // Below 1 writes the interpolated value; at 1 or above writes the end value and then, when asked
    // to, stops the target. Without a target nothing happens.
    void modify(float t);

    float startValue() const { return m_startValue; }
    void setStartValue(float value);
    float endValue() const { return m_endValue; }
    void setEndValue(float value);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return m_stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { m_stopTargetWhenComplete = stop; }

    LKObject* target() const { return m_target; }
    // The kind of target the modifier is meant for.
    virtual const std::type_info& allowableType() const;

protected:
    virtual void setTargetProperty(float value);
    virtual float getTargetProperty();
    virtual void stopTarget();

    LKObject* m_target = nullptr;

private:
    LSFloatInterpolator* m_interpolator = nullptr;
    float m_startValue = 0.0f;
    float m_endValue = 0.0f;
    bool m_stopTargetWhenComplete = false;
};

// Volume of a long audio source; stopping pauses it.
class LSLongAudioSourceFader : public LSPropertyModifier {
public:
    LSLongAudioSourceFader(LSLongAudioSource* target, int interpolationType, float startValue, float endValue);
    const std::type_info& allowableType() const override;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// Gain of a sound source; stopping stops it.
class LSSoundSourceFader : public LSPropertyModifier {
public:
    LSSoundSourceFader(LSSoundSource* target, int interpolationType, float startValue, float endValue);
    const std::type_info& allowableType() const override;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// Pan of a sound source; stopping stops it.
class LSSoundSourcePanner : public LSSoundSourceFader {
public:
    using LSSoundSourceFader::LSSoundSourceFader;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
};

// Pitch of a sound source; stopping stops it.
class LSSoundSourcePitchBender : public LSSoundSourceFader {
public:
    using LSSoundSourceFader::LSSoundSourceFader;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
};

// Master gain of the sound engine; stopping stops all its sounds.
class LSSoundEngineFader : public LSPropertyModifier {
public:
    LSSoundEngineFader(LSSoundEngine* target, int interpolationType, float startValue, float endValue);
    const std::type_info& allowableType() const override;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

} // namespace lark
