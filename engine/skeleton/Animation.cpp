/*
 * Plays skeleton animations. Animation keeps layers of AnimationStates; each state runs one clip's
 * time, fades, loop count and frame events, and its TimelineStates interpolate one bone's
 * transform, pivot and color between that clip's keyframes. Animation::advanceTime advances the
 * states while visiting its first bone, then for each bone blends the states' timeline values from
 * the top layer down until the weight is used up. States and timeline states are borrowed from
 * free-list pools and returned there; clear deletes only what is pooled.
 */
#include "skeleton/Animation.h"

#include "skeleton/Armature.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace boneKit {

namespace {

// The pools are lists threaded through the free states themselves: borrowing and returning take
// constant time and never allocate.
AnimationState* s_statePool = nullptr;
TimelineState* s_timelinePool = nullptr;

// Frame actions may start animations that start animations: deeper than this is a loop in the data.
const int kMaxGotoDepth = 8;

// Stands for a frame without color: tweens start or end at it, and a bone whose color was changed
// is reset to it.
const ColorTransform kNeutral;

// Frames with a negative display index make the timeline inactive, which leaves it out of the
// blend, and are never tweened from or to.
bool showsDisplay(const TransformFrame* frame)
{
    return frame->displayIndex >= 0;
}

} // namespace

// Fade-out modes for gotoAndPlay. Any string that matches none of the first four,
// SAME_LAYER_AND_GROUP included, fades the target layer's states of the same group.
const char* const Animation::NONE = "none";
const char* const Animation::SAME_LAYER = "sameLayer";
const char* const Animation::SAME_GROUP = "sameGroup";
const char* const Animation::SAME_LAYER_AND_GROUP = "sameLayerAndGroup";
const char* const Animation::ALL = "all";

// --- Animation

Animation::Animation(Armature* armature)
    : m_armature(armature)
{
}

Animation::~Animation()
{
    // Because dispose clears m_armature, a disposed Animation passes through it unchanged.
    dispose();
    forgetAddress(this);
}

void Animation::dispose()
{
    // m_armature doubles as the disposed flag.
    if (!m_armature)
        return;
    stop();
    for (size_t l = m_layers.size(); l-- > 0;)
        for (size_t s = m_layers[l].size(); s-- > 0;)
            AnimationState::returnObject(m_layers[l][s]);
    m_layers.clear();
    m_lastAnimationState = nullptr;
    m_animationList.clear();
    m_armature = nullptr;
    m_animationDataList.clear();
}

void Animation::setAnimationDataList(const std::vector<AnimationData*>& list)
{
    // The name list keeps one entry per data item, with "" for null items, so the two lists stay
    // aligned by index.
    m_animationDataList = list;
    m_animationList.clear();
    for (AnimationData* data : list)
        m_animationList.push_back(data ? data->name : std::string());
}

AnimationData* Animation::getAnimationData(const std::string& name) const
{
    for (AnimationData* data : m_animationDataList)
        if (data && data->name == name)
            return data;
    return nullptr;
}

bool Animation::hasAnimation(const std::string& name) const
{
    return getAnimationData(name) != nullptr;
}

std::string Animation::getLastAnimationName() const
{
    return m_lastAnimationState ? m_lastAnimationState->getName() : std::string();
}

// False when no state has been started; otherwise the last state and every state in every layer
// must be complete.
bool Animation::getIsComplete() const
{
    if (!m_lastAnimationState || !m_lastAnimationState->getIsComplete())
        return false;
    for (const auto& layer : m_layers)
        for (const AnimationState* state : layer)
            if (!state->getIsComplete())
                return false;
    return true;
}

AnimationState* Animation::gotoAndPlay(const std::string& animationName, float fadeInTime, float duration, float loop,
    unsigned layer, const std::string& group, const std::string& fadeOutMode, bool displayControl, bool pauseFadeOut,
    bool pauseFadeIn)
{
    if (!m_armature)
        return nullptr;
    AnimationData* clip = nullptr;
    // Because the search runs from the end, a duplicated name plays its last entry, while
    // getAnimationData returns the first one.
    for (size_t i = m_animationDataList.size(); i-- > 0;)
        if (m_animationDataList[i] && m_animationDataList[i]->name == animationName) {
            clip = m_animationDataList[i];
            break;
        }
    if (!clip)
        return nullptr;
    // Nested gotoAndPlay calls, from frame actions or child armatures, share this counter across
    // all Animations. At the limit the call returns null before anything changes.
    static int s_depth = 0;
    if (s_depth >= kMaxGotoDepth)
        return nullptr;
    // The guard lowers the depth again on every return below.
    struct Depth {
        Depth() { ++s_depth; }
        ~Depth() { --s_depth; }
    } depth;

    m_isPlaying = true;
    // A negative or NaN fade time falls back to the clip's fade time, then to 0.3.
    if (fadeInTime < 0.f || isNaN(fadeInTime)) {
        fadeInTime = clip->fadeInTime;
        if (fadeInTime < 0.f || isNaN(fadeInTime))
            fadeInTime = 0.3f;
    }
    // durationScale is how many times longer the clip plays: the clip's scale (1 when negative)
    // when no duration is given, or else the requested duration over the clip's. For example,
    // duration 2 for a clip of length 1 gives scale 2 and timeScale 0.5.
    float durationScale;
    if (duration < 0.f || isNaN(duration))
        durationScale = clip->scale < 0.f ? 1.f : clip->scale;
    else
        durationScale = duration / clip->duration;
    const float timeScale = 1.f / durationScale;
    const int loopCount = isNaN(loop) ? clip->loop : toInt(loop);
    // A layer past the top becomes one new top layer, so asking for layer 5 with two layers gives
    // layer 2.
    layer = addLayer(layer);

    // Outgoing states fade out over the new clip's fade-in time, so the crossfade takes one span.
    auto fadeOutState = [&](AnimationState* state) { state->fadeOut(fadeInTime, pauseFadeOut); };
    // NONE leaves every current state playing; the new state just joins its layer.
    if (fadeOutMode == NONE) {
    } else if (fadeOutMode == SAME_LAYER) {
        for (AnimationState* state : m_layers[layer])
            fadeOutState(state);
    } else if (fadeOutMode == SAME_GROUP) {
        // SAME_GROUP and ALL reach into every layer; the other modes only into the target layer.
        for (size_t l = m_layers.size(); l-- > 0;)
            for (size_t s = m_layers[l].size(); s-- > 0;)
                if (m_layers[l][s]->group == group)
                    fadeOutState(m_layers[l][s]);
    } else if (fadeOutMode == ALL) {
        for (size_t l = m_layers.size(); l-- > 0;)
            for (size_t s = m_layers[l].size(); s-- > 0;)
                fadeOutState(m_layers[l][s]);
    } else {
        for (AnimationState* state : m_layers[layer])
            if (state->group == group)
                fadeOutState(state);
    }

    AnimationState* state = AnimationState::borrowObject();
    // The new state becomes the last state before fadeIn sets it up; addState files it under its
    // layer.
    m_lastAnimationState = state;
    state->group = group;
    state->fadeIn(m_armature, clip, fadeInTime, timeScale, loopCount, layer, displayControl, pauseFadeIn);
    addState(state);

    const auto& slots = m_armature->getSlots();
    // Child armatures follow with the same name and fade time and default other arguments. The
    // bound is rechecked on each step in case a nested call shrank the slot list.
    for (size_t i = slots.size(); i-- > 0;) {
        if (i >= slots.size())
            continue;
        if (Armature* nested = slots[i]->getChildArmature())
            nested->getAnimation()->gotoAndPlay(animationName, fadeInTime);
    }
    // Advancing by zero queues the fade-in event, and the start event unless the clip is held
    // before fade-in. It also sets the timelines to the clip's start straight away.
    state->advanceTime(0.f);
    return state;
}

void Animation::play()
{
    if (m_animationDataList.empty())
        return;
    // With no state yet, the first clip plays. While playing, the last clip restarts with default
    // arguments. When stopped, play only resumes.
    if (!m_lastAnimationState) {
        gotoAndPlay(m_animationDataList.front()->name);
    } else if (m_isPlaying) {
        gotoAndPlay(m_lastAnimationState->getName());
    } else {
        m_isPlaying = true;
    }
}

AnimationState* Animation::getState(const std::string& name, unsigned layer) const
{
    if (m_layers.empty())
        return nullptr;
    // A layer past the top is clamped to the top layer. The search from the end returns the most
    // recent state with that name.
    if (layer >= m_layers.size())
        layer = static_cast<unsigned>(m_layers.size() - 1);
    const auto& states = m_layers[layer];
    for (size_t i = states.size(); i-- > 0;)
        if (states[i]->getName() == name)
            return states[i];
    return nullptr;
}

unsigned Animation::addLayer(unsigned layer)
{
    // At most one layer is added per call, so layer indices stay dense and the returned index can
    // be lower than the one asked for.
    if (layer < m_layers.size())
        return layer;
    m_layers.emplace_back();
    return static_cast<unsigned>(m_layers.size() - 1);
}

void Animation::addState(AnimationState* state)
{
    if (!state)
        return;
    const unsigned layer = addLayer(state->getLayer());
    m_layers[layer].push_back(state);
}

void Animation::removeState(AnimationState* state)
{
    if (!state)
        return;
    for (auto& layer : m_layers) {
        auto found = std::find(layer.begin(), layer.end(), state);
        if (found == layer.end())
            continue;
        layer.erase(found);
        // The last-state pointer is cleared so it never points at a pooled state.
        if (m_lastAnimationState == state)
            m_lastAnimationState = nullptr;
        AnimationState::returnObject(state);
        // Only empty layers at the top are dropped, so the layers below keep their indices.
        while (!m_layers.empty() && m_layers.back().empty())
            m_layers.pop_back();
        return;
    }
}

void Animation::setActive(AnimationState*, bool active)
{
    // One flag covers the whole Animation: any state turns it on, and it goes off only when no
    // state in any layer is playing. The state argument is not used.
    if (active) {
        m_isActive = true;
        return;
    }
    for (const auto& layer : m_layers)
        for (const AnimationState* state : layer)
            if (state->getIsPlaying())
                return;
    m_isActive = false;
}

void Animation::advanceTime(float passedTime)
{
    if (!m_armature)
        return;
    // m_timeScale scales the whole Animation, and each state applies its own scale on top of it.
    const float t = passedTime * m_timeScale;
    const auto& bones = m_armature->getBones();
    // Without bones no state is advanced either, because advancing happens inside the bone loop.
    if (bones.empty())
        return;
    for (size_t b = bones.size(); b-- > 0;) {
        if (b >= bones.size())
            continue;
        Bone* bone = bones[b];
        // States advance only while the highest bone index, visited first, is being blended. Each
        // state therefore moves once per call, and the other bones read the timelines already
        // advanced.
        const bool advancing = b + 1 == bones.size();
        float weightLeft = 1.f;
        float sums[8] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
        // Each state's weight times its fade weight is scaled by the weight left over from the
        // layers above, and once a layer takes all of it the lower layers are skipped. Their
        // states are then not advanced in that call either. For example, one top state with weight
        // 1 and fade 0.5 takes 0.5, leaving 0.5 for the layer below.
        for (size_t l = m_layers.size(); l-- > 0;) {
            if (l >= m_layers.size())
                continue;
            float layerWeight = 0.f;
            // The index moves on only when the state stays. A state whose fade-out has ended is
            // removed, and the next state slides into its slot. The layer bound is rechecked
            // because removeState may drop empty layers.
            for (size_t s = 0; l < m_layers.size() && s < m_layers[l].size();) {
                AnimationState* state = m_layers[l][s];
                if (advancing && state->advanceTime(t)) {
                    removeState(state);
                    continue;
                }
                ++s;
                auto found = state->timelineStates.find(bone->name);
                // A timeline that is missing or inactive adds neither values nor weight.
                if (found == state->timelineStates.end() || !found->second->isActive)
                    continue;
                const TimelineState* timeline = found->second;
                const float w = state->weight * state->fadeWeight * weightLeft;
                for (int i = 0; i < 6; ++i)
                    sums[i] += w * timeline->transform[i];
                sums[6] += w * timeline->pivot[0];
                sums[7] += w * timeline->pivot[1];
                layerWeight += w;
            }
            if (layerWeight >= weightLeft)
                break;
            weightLeft -= layerWeight;
        }
        // The sums are written even when nothing contributed, so such a bone gets zero tween
        // values.
        bone->tween.x = sums[0];
        bone->tween.y = sums[1];
        bone->tween.skewX = sums[2];
        bone->tween.skewY = sums[3];
        bone->tween.scaleX = sums[4];
        bone->tween.scaleY = sums[5];
        bone->tweenPivot.x = sums[6];
        bone->tweenPivot.y = sums[7];
    }
}

// --- AnimationState

AnimationState* AnimationState::borrowObject()
{
    // Pops the head of the free list, or allocates when the list is empty.
    if (!s_statePool)
        return new AnimationState();
    AnimationState* state = s_statePool;
    s_statePool = state->m_nextPooled;
    state->m_nextPooled = nullptr;
    state->m_pooled = false;
    return state;
}

void AnimationState::returnObject(AnimationState* state)
{
    if (!state)
        return;
    state->clearAll();
    forgetAddress(state);
    // The pooled flag stops a second return from linking the state twice, which would make the
    // list loop.
    if (state->m_pooled)
        return;
    state->m_pooled = true;
    state->m_nextPooled = s_statePool;
    s_statePool = state;
}

void AnimationState::clear()
{
    // Deletes only pooled states; states still held in layers stay alive. It also empties the
    // timeline pool.
    AnimationState* pool = s_statePool;
    s_statePool = nullptr;
    while (pool) {
        AnimationState* next = pool->m_nextPooled;
        delete pool;
        pool = next;
    }
    TimelineState::clear();
}

AnimationState::~AnimationState()
{
    clearAll();
    forgetAddress(this);
}

void AnimationState::clearAll()
{
    m_armature = nullptr;
    m_currentFrame = nullptr;
    m_clip = nullptr;
    m_mixingTransforms.clear();
    for (auto& entry : timelineStates)
        TimelineState::returnObject(entry.second);
    timelineStates.clear();
}

void AnimationState::setTimeScale(float value)
{
    // NaN gives 1 and negatives clamp to 0, so a state can be frozen but never run backwards.
    if (isNaN(value))
        m_timeScale = 1.f;
    else
        m_timeScale = value < 0.f ? 0.f : value;
}

void AnimationState::fadeIn(Armature* armature, AnimationData* clip, float fadeInTime, float timeScale, int loop,
    unsigned layer, bool displayControl, bool pauseBeforeFadeInComplete)
{
    m_armature = armature;
    m_clip = clip;
    m_name = clip ? clip->name : std::string();
    m_layer = layer;
    m_totalTime = clip ? clip->duration : 0.f;
    // frames is the clip's length in frames: duration 0.05 at frame rate 24 gives 1.2, which
    // rounds to 1.
    const float frames = clip ? m_totalTime * static_cast<float>(clip->frameRate) : 0.f;
    // A clip scale of 0 gives an infinite time scale: it plays as the largest one does.
    if (round(frames) < 2.f || !(timeScale < FLT_MAX)) {
        // A clip under two frames, or an infinite scale, goes straight to its end with scale 1. A
        // negative loop count becomes -1 and any other becomes 1.
        m_timeScale = 1.f;
        m_currentTime = m_totalTime;
        m_loop = loop < 0 ? -1 : 1;
    } else {
        m_timeScale = timeScale;
        m_loop = loop;
        m_currentTime = 0.f;
    }
    // -1 holds the clip at its start until the fade-in ends, and 1 plays it during the fade.
    // advanceTime moves -1 to 0 while it holds.
    m_pauseBeforeFadeIn = pauseBeforeFadeInComplete ? -1 : 1;
    // Fade times are kept in the state's scaled time, since m_currentTime advances by passedTime
    // times the scale.
    m_fadeInTime = fadeInTime * m_timeScale;
    // -1 means not started: the first advance that computes a loop number queues START.
    m_currentLoop = -1;
    m_fadeState = 1;
    m_fadeOutBeginTime = 0.f;
    // A negative fade-out weight means no fade-out has begun; fadeOut relies on it to run only
    // once.
    m_fadeOutWeight = -1.f;
    fadeWeight = 0.f;
    m_isPlaying = true;
    m_isComplete = false;
    // The fade-in event is queued on the next advance, not here.
    m_fadeInEventPending = true;
    m_fadeOutEventPending = false;
    m_displayControl = displayControl;
    weight = 1.f;
    m_currentFrame = nullptr;
    // Builds timeline states for all the clip's bones, or only for the mixing set when there is
    // one.
    updateTimelineStates();
}

void AnimationState::fadeOut(float fadeOutTime, bool pause)
{
    // A second fade-out is ignored and keeps the first one's start time and weight.
    if (!m_armature || m_fadeOutWeight >= 0.f)
        return;
    m_fadeState = -1;
    // The fade starts from the current fade weight, so a state still fading in fades out from
    // where it had got to.
    m_fadeOutWeight = fadeWeight;
    m_fadeOutTime = fadeOutTime * m_timeScale;
    m_fadeOutBeginTime = m_currentTime;
    // A pause stops the clip from driving frames, but the fade still runs on m_currentTime.
    m_isPlaying = !pause;
    m_fadeOutEventPending = true;
    m_displayControl = false;
    for (auto& entry : timelineStates)
        entry.second->fadeOut();
}

void AnimationState::queueAnimationEvent(const char* type)
{
    // An event is built only when the armature listens for that type.
    if (m_armature && m_armature->hasEventListener(type))
        m_armature->queueEvent(new AnimationEvent(type, this));
}

bool AnimationState::advanceTime(float passedTime)
{
    if (!m_armature)
        return false;
    Animation* animation = m_armature->getAnimation();
    // Fade events set by fadeIn or fadeOut fire on the first advance after them and mark the
    // Animation active.
    if (m_fadeInEventPending) {
        m_fadeInEventPending = false;
        animation->setActive(this, true);
        queueAnimationEvent(AnimationEvent::FADE_IN);
    }
    if (m_fadeOutEventPending) {
        m_fadeOutEventPending = false;
        animation->setActive(this, true);
        queueAnimationEvent(AnimationEvent::FADE_OUT);
    }
    // Time keeps running while paused or complete, because the fades below are measured on it.
    m_currentTime += passedTime * m_timeScale;
    bool complete = false;
    if (m_isPlaying && !m_isComplete && m_pauseBeforeFadeIn != 0) {
        float p;
        int loops;
        // The first advance of a held state samples progress 0 once; the state then holds at 0
        // until its fade-in completes.
        if (m_pauseBeforeFadeIn == -1) {
            m_pauseBeforeFadeIn = 0;
            p = 0.f;
            loops = 0;
        } else {
            // p is progress in clip lengths, and its whole part, through toInt, is the loop
            // number: time 2.5 on a clip of length 1 gives p 2.5.
            p = m_totalTime > 0.f ? m_currentTime / m_totalTime : 1.f;
            const int n = toInt(p);
            // Events fire only when the loop number changes. Outside completion, loops equals n,
            // so whole loops are taken off the frame position below.
            if (n == m_currentLoop) {
                loops = n;
            } else {
                if (m_currentLoop == -1) {
                    animation->setActive(this, true);
                    queueAnimationEvent(AnimationEvent::START);
                }
                m_currentLoop = n;
                loops = 0;
                if (n != 0) {
                    const int64_t n2 = static_cast<int64_t>(n) * n;
                    const int64_t loop2 = static_cast<int64_t>(m_loop) * m_loop;
                    // A loop count of 0 never completes; otherwise completion comes once n reaches
                    // the count's magnitude. Loop 3 completes at n 3 (9 ≥ 8) but not at n 2 (4 <
                    // 8). The squares ignore the sign, and 64 bits keep them from overflowing.
                    if (m_loop != 0 && n2 >= loop2 - 1) {
                        queueAnimationEvent(AnimationEvent::COMPLETE);
                        complete = true;
                        // Progress is pinned to the end, so the timelines show the clip's last
                        // pose.
                        p = 1.f;
                        loops = 0;
                    } else {
                        loops = n;
                        queueAnimationEvent(AnimationEvent::LOOP_COMPLETE);
                    }
                }
            }
        }
        for (auto& entry : timelineStates)
            entry.second->update(p);
        if (m_clip && !m_clip->frameList.empty()) {
            const auto& frames = m_clip->frameList;
            // played is the time within the current loop; at completion (p 1, loops 0) it is the
            // clip's whole length.
            const float played = m_totalTime * (p - static_cast<float>(loops));
            bool stepped = false;
            size_t steps = 0;
            // Steps through the frames, wrapping at the end, until one spans played. Each frame
            // passed gets arriveAtFrame with true and the frame reached gets it with false. At
            // most one full round is taken, so a time that no frame covers cannot spin forever.
            while ((!m_currentFrame
                       || !(m_currentFrame->position <= played
                           && played <= m_currentFrame->position + m_currentFrame->duration))
                && steps < frames.size()) {
                if (stepped)
                    m_armature->arriveAtFrame(m_currentFrame, nullptr, this, true);
                // arriveAtFrame can run frame actions that clear this state, and then the advance
                // stops at once.
                if (!m_armature || !m_clip)
                    return false;
                m_currentFrameIndex = m_currentFrame ? (m_currentFrameIndex + 1) % frames.size() : 0;
                m_currentFrame = frames[m_currentFrameIndex];
                stepped = true;
                ++steps;
            }
            if (stepped)
                m_armature->arriveAtFrame(m_currentFrame, nullptr, this, false);
            if (!m_armature)
                return false;
        }
    }
    if (m_fadeState > 0) {
        // fadeWeight is set inside the condition as time over fade-in time (time 0.15 of a 0.3
        // fade gives 0.5), and a fade time of 0 completes at once.
        if (m_fadeInTime == 0.f || (fadeWeight = m_currentTime / m_fadeInTime) >= 1.f) {
            fadeWeight = 1.f;
            m_fadeState = 0;
            // A held clip starts from 0 once the fade-in ends, because the fade time is taken off
            // its clock.
            if (m_pauseBeforeFadeIn == 0)
                m_currentTime -= m_fadeInTime;
            m_pauseBeforeFadeIn = 1;
            animation->setActive(this, false);
            queueAnimationEvent(AnimationEvent::FADE_IN_COMPLETE);
        }
    } else if (m_fadeState < 0) {
        // The weight falls linearly from the weight the fade started with: from 0.8, halfway gives
        // 0.4. Returning true makes Animation::advanceTime remove the state.
        if (m_fadeOutTime == 0.f
            || (fadeWeight = m_fadeOutWeight * (1.f - (m_currentTime - m_fadeOutBeginTime) / m_fadeOutTime)) <= 0.f) {
            fadeWeight = 0.f;
            m_fadeState = 0;
            animation->setActive(this, false);
            queueAnimationEvent(AnimationEvent::FADE_OUT_COMPLETE);
            return true;
        }
    }
    if (complete) {
        m_isComplete = true;
        // A negative loop count fades the state out, paused, on completion. The fade-in time is
        // passed unscaled because fadeOut scales it again.
        if (m_loop < 0)
            fadeOut(m_fadeInTime / m_timeScale, true);
        else
            animation->setActive(this, false);
    }
    return false;
}

int AnimationState::getMixingTransform(const std::string& boneName) const
{
    auto found = m_mixingTransforms.find(boneName);
    // -1 means the bone has no mixing transform.
    return found == m_mixingTransforms.end() ? -1 : found->second;
}

void AnimationState::addMixingTransform(const std::string& boneName, int type, bool recursive)
{
    // Throws unless the clip has a timeline for the named bone.
    if (!m_clip || !m_clip->getTimeline(boneName))
        throw std::invalid_argument("argument error");
    // A recursive add covers the named bone and every bone it contains. When the armature has no
    // bone of that name, only the name itself is added.
    if (recursive && m_armature) {
        Bone* named = m_armature->getBone(boneName);
        const auto& bones = m_armature->getBones();
        if (named)
            m_mixingTransforms[boneName] = type;
        for (size_t i = bones.size(); i-- > 0;)
            if (named && named->contains(bones[i]))
                m_mixingTransforms[bones[i]->name] = type;
        if (!named)
            m_mixingTransforms[boneName] = type;
    } else {
        m_mixingTransforms[boneName] = type;
    }
    updateTimelineStates();
}

void AnimationState::removeMixingTransform(const std::string& boneName, bool recursive)
{
    // An empty name removes nothing, but the timelines are still rebuilt.
    if (!boneName.empty()) {
        if (recursive && m_armature) {
            Bone* named = m_armature->getBone(boneName);
            const auto& bones = m_armature->getBones();
            for (size_t i = bones.size(); i-- > 0;)
                if (named && named->contains(bones[i]))
                    m_mixingTransforms.erase(bones[i]->name);
        }
        m_mixingTransforms.erase(boneName);
    }
    updateTimelineStates();
}

void AnimationState::updateTimelineStates()
{
    if (!m_clip)
        return;
    // With a mixing set, timelines outside it go back to the pool and missing ones are added.
    // Without a set, each clip timeline gets a state. Existing states are kept in both cases, so
    // dropping the whole set only adds states.
    if (!m_mixingTransforms.empty()) {
        for (auto it = timelineStates.begin(); it != timelineStates.end();) {
            if (m_mixingTransforms.count(it->first)) {
                ++it;
                continue;
            }
            TimelineState::returnObject(it->second);
            it = timelineStates.erase(it);
        }
        for (const auto& entry : m_mixingTransforms)
            if (!timelineStates.count(entry.first))
                addTimelineState(entry.first);
    } else {
        for (const auto& entry : m_clip->timelines)
            if (entry.second && !timelineStates.count(entry.first))
                addTimelineState(entry.first);
    }
}

void AnimationState::addTimelineState(const std::string& boneName)
{
    if (!m_armature || !m_clip || timelineStates.count(boneName))
        return;
    Bone* bone = m_armature->getBone(boneName);
    TransformTimeline* timeline = m_clip->getTimeline(boneName);
    // A name whose bone or clip timeline is missing gets no timeline state.
    if (!bone || !timeline)
        return;
    TimelineState* state = TimelineState::borrowObject();
    timelineStates[boneName] = state;
    state->fadeIn(bone, this, timeline);
}

void AnimationState::removeTimelineState(const std::string& boneName)
{
    auto found = timelineStates.find(boneName);
    if (found == timelineStates.end())
        return;
    TimelineState::returnObject(found->second);
    timelineStates.erase(found);
}

// --- TimelineState

TimelineState* TimelineState::borrowObject()
{
    if (!s_timelinePool)
        return new TimelineState();
    TimelineState* state = s_timelinePool;
    s_timelinePool = state->m_nextPooled;
    state->m_nextPooled = nullptr;
    state->m_pooled = false;
    return state;
}

void TimelineState::returnObject(TimelineState* state)
{
    if (!state)
        return;
    // The flag stops a double return from linking the state twice; each return resets it, whether
    // or not it was already pooled.
    if (!state->m_pooled) {
        state->m_pooled = true;
        state->m_nextPooled = s_timelinePool;
        s_timelinePool = state;
    }
    state->reset();
}

void TimelineState::clear()
{
    TimelineState* pool = s_timelinePool;
    s_timelinePool = nullptr;
    while (pool) {
        TimelineState* next = pool->m_nextPooled;
        delete pool;
        pool = next;
    }
}

TimelineState::~TimelineState()
{
    forgetAddress(this);
}

void TimelineState::reset()
{
    m_currentFrame = nullptr;
    m_currentIndex = 0;
    m_updateMode = 0;
    m_animationState = nullptr;
    m_bone = nullptr;
    m_timeline = nullptr;
    for (float& v : m_originTransform)
        v = 0.f;
    // The origin goes back to zero offsets with scale entries 1.
    m_originTransform[4] = m_originTransform[5] = 1.f;
    m_originPivot[0] = m_originPivot[1] = 0.f;
    isActive = false;
}

float TimelineState::getEaseValue(float t, float e)
{
    // Bends linear progress t by easing e. Above 1 it moves toward an ease-in-out curve by e - 1;
    // in (0, 1] toward a sine ease-out by e; below 0 toward a cosine ease-in by -e; 0 stays
    // linear. For example, t 0.5 with e 1 gives sin(π/4) ≈ 0.707.
    if (e > 1.f)
        return t + (0.5f * (1.f - std::cos(t * TransformUtil::PI)) - t) * (e - 1.f);
    if (e > 0.f)
        return t + (std::sin(t * TransformUtil::HALF_PI) - t) * e;
    if (e < 0.f)
        return t + (1.f - std::cos(t * TransformUtil::HALF_PI) - t) * -e;
    return t;
}

void TimelineState::fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timeline)
{
    m_bone = bone;
    m_animationState = animationState;
    m_timeline = timeline;
    // The origin is stored flat in the order x, y, skewX, skewY, scaleX, scaleY, the same order
    // transform and the blend in Animation::advanceTime use.
    const DBTransform& o = timeline->originTransform;
    m_originTransform[0] = o.x;
    m_originTransform[1] = o.y;
    m_originTransform[2] = o.skewX;
    m_originTransform[3] = o.skewY;
    m_originTransform[4] = o.scaleX;
    m_originTransform[5] = o.scaleY;
    m_originPivot[0] = timeline->originPivot.x;
    m_originPivot[1] = timeline->originPivot.y;
    m_tweenTransform = false;
    m_tweenColor = false;
    m_totalTime = animationState->getTotalTime();
    m_currentFrame = nullptr;
    m_currentIndex = 0;
    for (int i = 0; i < 6; ++i)
        transform[i] = m_durationTransform[i] = 0.f;
    pivot[0] = pivot[1] = m_durationPivot[0] = m_durationPivot[1] = 0.f;
    isActive = false;
    const size_t count = timeline->frameList.size();
    // One frame is posed once on the next update (-1) and then stops. Several frames update every
    // time (1). With no frames the bone arrives at no frame now, and the timeline never updates
    // (0).
    if (count == 1) {
        m_updateMode = -1;
    } else if (count > 1) {
        m_updateMode = 1;
    } else {
        m_updateMode = 0;
        bone->arriveAtFrame(nullptr, this, animationState, false);
    }
}

void TimelineState::fadeOut()
{
    transform[2] = TransformUtil::formatRadian(transform[2]);
    transform[3] = TransformUtil::formatRadian(transform[3]);
}

void TimelineState::sendColor(const ColorTransform* c, bool changed)
{
    m_bone->updateColor(c->alphaOffset, c->redOffset, c->greenOffset, c->blueOffset, c->alphaMultiplier,
        c->redMultiplier, c->greenMultiplier, c->blueMultiplier, changed);
}

void TimelineState::update(float progress)
{
    if (m_updateMode == 0 || !m_timeline || !m_bone)
        return;
    const auto& frames = m_timeline->frameList;
    // A single-frame timeline takes its origin values as they are, and its activity follows the
    // frame's display index.
    if (m_updateMode == -1) {
        m_updateMode = 0;
        for (int i = 0; i < 6; ++i)
            transform[i] = m_originTransform[i];
        pivot[0] = m_originPivot[0];
        pivot[1] = m_originPivot[1];
        m_currentFrame = static_cast<TransformFrame*>(frames.front());
        isActive = showsDisplay(m_currentFrame);
        if (m_currentFrame->color)
            sendColor(m_currentFrame->color, true);
        else
            sendColor(&kNeutral, false);
        m_bone->arriveAtFrame(m_currentFrame, this, m_animationState, false);
        return;
    }
    const float scale = m_timeline->scale;
    // Progress is divided by the timeline's scale and shifted by its offset, and a scale of 0 pins
    // it at 1. Progress 0.5 with scale 0.5 and offset 0.25 gives q 1.25, so the frame is found at
    // a quarter of the total time.
    const float p = scale == 0.f ? 1.f : progress / scale;
    const float q = m_timeline->offset + p;
    const int loops = toInt(q);
    const float played = m_totalTime * (q - static_cast<float>(loops));

    bool reached = false;
    size_t steps = 0;
    // Uses the cached frame position and duration, and steps at most once around the frames, as
    // AnimationState::advanceTime does.
    while ((!m_currentFrame
               || !(m_currentFramePosition <= played && played <= m_currentFramePosition + m_currentFrameDuration))
        && steps < frames.size()) {
        if (reached)
            m_bone->arriveAtFrame(m_currentFrame, this, m_animationState, true);
        // A frame action run in arriveAtFrame may reset this timeline state, which ends the
        // update.
        if (!m_timeline)
            return;
        m_currentIndex = m_currentFrame ? (m_currentIndex + 1) % frames.size() : 0;
        m_currentFrame = static_cast<TransformFrame*>(frames[m_currentIndex]);
        m_currentFramePosition = m_currentFrame->position;
        m_currentFrameDuration = m_currentFrame->duration;
        reached = true;
        ++steps;
    }
    if (reached) {
        TransformFrame* current = m_currentFrame;
        isActive = showsDisplay(current);
        const size_t nextIndex = (m_currentIndex + 1) % frames.size();
        auto* next = static_cast<TransformFrame*>(frames[nextIndex]);
        const int loop = m_animationState->getLoop();
        const int64_t lastLoop = std::abs(static_cast<int64_t>(loop)) - 1;
        // On the last frame of the last loop, once this frame's end mapped back to clip progress
        // passes the clip's end, the timeline stops updating and holds the frame without a tween.
        if (nextIndex == 0 && loop != 0 && m_animationState->getLoopCount() >= lastLoop
            && scale * (static_cast<float>(loops) + (m_currentFramePosition + m_currentFrameDuration) / m_totalTime
                           - m_timeline->offset)
                > 0.99999999f) {
            m_updateMode = 0;
            m_tweenEasing = NaN;
        } else if (!showsDisplay(current) || !showsDisplay(next)) {
            m_tweenEasing = NaN;
        } else {
            const AnimationData* clip = m_animationState->getClip();
            // The clip's easing overrides each frame's unless it is NaN. NaN from any branch means
            // no tween.
            m_tweenEasing = clip && !isNaN(clip->tweenEasing) ? clip->tweenEasing : current->tweenEasing;
        }
        if (isNaN(m_tweenEasing)) {
            m_tweenTransform = false;
            m_tweenColor = false;
        } else {
            const DBTransform& a = current->transform;
            const DBTransform& b = next->transform;
            m_durationTransform[0] = b.x - a.x;
            m_durationTransform[1] = b.y - a.y;
            m_durationTransform[2] = b.skewX - a.skewX;
            m_durationTransform[3] = b.skewY - a.skewY;
            m_durationTransform[4] = b.scaleX - a.scaleX;
            m_durationTransform[5] = b.scaleY - a.scaleY;
            if (nextIndex == 0) {
                m_durationTransform[2] = TransformUtil::formatRadian(m_durationTransform[2]);
                m_durationTransform[3] = TransformUtil::formatRadian(m_durationTransform[3]);
            }
            m_durationPivot[0] = next->pivot.x - current->pivot.x;
            m_durationPivot[1] = next->pivot.y - current->pivot.y;
            // A transform tween runs only when some value or the pivot differs between the two
            // frames; otherwise the values are set once below.
            m_tweenTransform = false;
            for (float d : m_durationTransform)
                m_tweenTransform = m_tweenTransform || d != 0.f;
            m_tweenTransform = m_tweenTransform || m_durationPivot[0] != 0.f || m_durationPivot[1] != 0.f;
            if (current->color || next->color) {
                const ColorTransform& from = current->color ? *current->color : kNeutral;
                const ColorTransform& to = next->color ? *next->color : kNeutral;
                ColorTransform& d = m_durationColor;
                d.alphaOffset = to.alphaOffset - from.alphaOffset;
                d.redOffset = to.redOffset - from.redOffset;
                d.greenOffset = to.greenOffset - from.greenOffset;
                d.blueOffset = to.blueOffset - from.blueOffset;
                d.alphaMultiplier = to.alphaMultiplier - from.alphaMultiplier;
                d.redMultiplier = to.redMultiplier - from.redMultiplier;
                d.greenMultiplier = to.greenMultiplier - from.greenMultiplier;
                d.blueMultiplier = to.blueMultiplier - from.blueMultiplier;
                // When one of the two frames has no color, the tween always runs, to or from
                // kNeutral.
                if (current->color && next->color)
                    m_tweenColor = d.alphaOffset != 0.f || d.redOffset != 0.f || d.greenOffset != 0.f
                        || d.blueOffset != 0.f || d.alphaMultiplier != 0.f || d.redMultiplier != 0.f
                        || d.greenMultiplier != 0.f || d.blueMultiplier != 0.f;
                else
                    m_tweenColor = true;
            } else {
                m_tweenColor = false;
            }
        }
        // Without a transform tween, the frame's values are set once on arrival as origin plus
        // frame.
        if (!m_tweenTransform) {
            const DBTransform& a = current->transform;
            transform[0] = m_originTransform[0] + a.x;
            transform[1] = m_originTransform[1] + a.y;
            transform[2] = m_originTransform[2] + a.skewX;
            transform[3] = m_originTransform[3] + a.skewY;
            transform[4] = m_originTransform[4] + a.scaleX;
            transform[5] = m_originTransform[5] + a.scaleY;
            pivot[0] = m_originPivot[0] + current->pivot.x;
            pivot[1] = m_originPivot[1] + current->pivot.y;
        }
        if (!m_tweenColor) {
            // A frame without color resets the bone to kNeutral only when its color had been
            // changed.
            if (current->color)
                sendColor(current->color, true);
            else if (m_bone->isColorChanged)
                sendColor(&kNeutral, false);
        }
        m_bone->arriveAtFrame(current, this, m_animationState, false);
        if (!m_timeline)
            return;
    }
    // Runs on every update while a tween is on, not only on arrival. t is the fraction through the
    // frame: played 1.5 in a frame at 1 lasting 2 gives 0.25, and a zero-length frame gives 0.
    if (m_tweenTransform || m_tweenColor) {
        float t = m_currentFrameDuration != 0.f ? (played - m_currentFramePosition) / m_currentFrameDuration : 0.f;
        // Easing 0 is linear, so getEaseValue is skipped for it.
        if (m_tweenEasing != 0.f && !isNaN(m_tweenEasing))
            t = getEaseValue(t, m_tweenEasing);
        if (m_tweenTransform && m_currentFrame) {
            const DBTransform& a = m_currentFrame->transform;
            const float base[6] = {a.x, a.y, a.skewX, a.skewY, a.scaleX, a.scaleY};
            for (int i = 0; i < 6; ++i)
                transform[i] = m_originTransform[i] + base[i] + t * m_durationTransform[i];
            pivot[0] = m_originPivot[0] + m_currentFrame->pivot.x + t * m_durationPivot[0];
            pivot[1] = m_originPivot[1] + m_currentFrame->pivot.y + t * m_durationPivot[1];
        }
        if (m_tweenColor && m_currentFrame) {
            // A current frame without color tweens from kNeutral.
            const ColorTransform& from = m_currentFrame->color ? *m_currentFrame->color : kNeutral;
            const ColorTransform& d = m_durationColor;
            m_bone->updateColor(from.alphaOffset + t * d.alphaOffset, from.redOffset + t * d.redOffset,
                from.greenOffset + t * d.greenOffset, from.blueOffset + t * d.blueOffset,
                from.alphaMultiplier + t * d.alphaMultiplier, from.redMultiplier + t * d.redMultiplier,
                from.greenMultiplier + t * d.greenMultiplier, from.blueMultiplier + t * d.blueMultiplier, true);
        }
    }
}

} // namespace boneKit
