/*
 * Wraps one engine source by its OpenAL name: each getter and setter calls OpenAL directly and
 * then records alGetError in m_lastError, and once m_engine is null every call skips OpenAL, with
 * getters returning a default. Mute lives here, not in OpenAL: muting saves the current gain and
 * sets 0, and while muted gain reads and writes only touch the saved value.
 */
#include "audio/LSSoundSource.h"

#include "audio/LSSoundEngine.h"

#include <AL/al.h>

namespace lark {

LSSoundSource::LSSoundSource(unsigned int sourceName, int sourceIndex, LSSoundEngine* engine)
    : m_sourceName(sourceName), m_sourceIndex(sourceIndex), m_engine(engine)
{
    // Stays 1 if the query fails; takeError then clears the pending error so it does not surface
    // as the error of the next call.
    ALfloat gain = 1.0f;
    alGetSourcef(m_sourceName, AL_GAIN, &gain);
    m_preMuteGain = gain;
    takeError();
}

LSSoundSource::~LSSoundSource()
{
    if (m_engine)
        m_engine->forgetSoundSource(this);
}

// alGetError returns and clears the pending error, so following each call with it makes lastError
// belong to that call alone.
int LSSoundSource::takeError()
{
    m_lastError = alGetError();
    return m_lastError;
}

float LSSoundSource::pitch()
{
    ALfloat value = 0.0f;
    if (m_engine) {
        alGetSourcef(m_sourceName, AL_PITCH, &value);
        takeError();
    }
    return value;
}

void LSSoundSource::setPitch(float pitch)
{
    if (!m_engine)
        return;
    alSourcef(m_sourceName, AL_PITCH, pitch);
    takeError();
}

float LSSoundSource::gain()
{
    // While muted the OpenAL gain is 0, so the gain to report is the saved one.
    if (m_mute || !m_engine)
        return m_preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(m_sourceName, AL_GAIN, &value);
    takeError();
    return value;
}

void LSSoundSource::setGain(float gain)
{
    // A gain set while muted is only remembered; unmuting applies it.
    if (m_mute || !m_engine) {
        m_preMuteGain = gain;
        return;
    }
    alSourcef(m_sourceName, AL_GAIN, gain);
    takeError();
}

float LSSoundSource::pan()
{
    ALfloat position[3] = { 0.0f, 0.0f, 0.0f };
    if (m_engine) {
        alGetSourcefv(m_sourceName, AL_POSITION, position);
        takeError();
    }
    return position[0];
}

void LSSoundSource::setPan(float pan)
{
    if (!m_engine)
        return;
    // Pan writes only x; y and z are reset to 0.
    alSource3f(m_sourceName, AL_POSITION, pan, 0.0f, 0.0f);
    takeError();
}

bool LSSoundSource::looping()
{
    ALint value = 0;
    if (m_engine) {
        alGetSourcei(m_sourceName, AL_LOOPING, &value);
        takeError();
    }
    return value != 0;
}

void LSSoundSource::setLooping(bool looping)
{
    if (!m_engine)
        return;
    alSourcei(m_sourceName, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    takeError();
}

bool LSSoundSource::setSoundId(int soundId)
{
    // m_soundId changes only when the engine binds the source, so a failed call keeps the old id.
    if (!m_engine || !m_engine->attachSource(m_sourceIndex, soundId))
        return false;
    m_soundId = soundId;
    return true;
}

bool LSSoundSource::isPlaying()
{
    ALint state = 0;
    if (m_engine) {
        alGetSourcei(m_sourceName, AL_SOURCE_STATE, &state);
        takeError();
    }
    return state == AL_PLAYING;
}

float LSSoundSource::durationInSeconds() const
{
    return m_engine ? m_engine->bufferDurationInSeconds(m_soundId) : -1.0f;
}

bool LSSoundSource::play()
{
    if (!m_enabled || !m_engine)
        return false;
    alSourcePlay(m_sourceName);
    // Only a failed start runs the context check that may post kLSN_BadAlContext.
    if (takeError() == AL_NO_ERROR)
        return true;
    LSSoundEngine::announceFailedStart();
    return false;
}

bool LSSoundSource::pause()
{
    if (!m_engine)
        return false;
    alSourcePause(m_sourceName);
    return takeError() == AL_NO_ERROR;
}

bool LSSoundSource::stop()
{
    if (!m_engine)
        return false;
    alSourceStop(m_sourceName);
    return takeError() == AL_NO_ERROR;
}

bool LSSoundSource::rewind()
{
    if (!m_engine)
        return false;
    alSourceRewind(m_sourceName);
    return takeError() == AL_NO_ERROR;
}

void LSSoundSource::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    // The gain is read before m_mute is set, since gain() returns the saved value once muted;
    // unmuting clears the flag first so setGain reaches OpenAL.
    if (mute) {
        m_preMuteGain = gain();
        setGain(0.0f);
        m_mute = true;
    } else {
        m_mute = false;
        setGain(m_preMuteGain);
    }
}

void LSSoundSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Disabling stops a playing sound; enabling again does not restart it.
    if (!enabled)
        stop();
}

} // namespace lark
