/*
 * Loads timeline animations from JSON into ActionTimeline objects and keeps them per file name in
 * a shared cache. Each timeline's frameType picks a loader from a table built in init, which maps
 * type names to member functions wrapped in FrameCreateCallFunc. The loader builds the frame, and
 * loadTimeline sets the index and tween flag that every frame carries. createAction hands out a
 * clone, so the cached action is not the one that plays. The load functions return the cached
 * object itself. The loader table and the cache hold each other, so teardown goes through
 * destroyInstance.
 */
#include "studio/ActionTimelineCache.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "platform/LKCommon.h"
#include "studio/ActionTimeline.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioJson.h"
#include "studio/Timeline.h"
#include "studio/TimelineFrame.h"

#include <rapidjson/document.h>

namespace studio::timeline {

using lark::extension::DictionaryHelper;

namespace {

// The single shared cache, created by getInstance and cleared by destroyInstance or the
// destructor.
ActionTimelineCache* s_sharedCache = nullptr;

DictionaryHelper* cacheJson() { return DictionaryHelper::shareHelper(); }

float cacheFloat(const rapidjson::Value& json, const char* key) { return cacheJson()->getFloatValue_json(json, key); }

unsigned char cacheByte(const rapidjson::Value& json, const char* key)
{
    // Keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
    return static_cast<unsigned char>(cacheJson()->getIntValue_json(json, key) & 0xff);
}

} // namespace

FrameCreateCallFunc* FrameCreateCallFunc::create(lark::LKObject* target, SEL_FrameCreateFunc func)
{
    // Without a target there is nothing to call, so null is returned.
    if (!target)
        return nullptr;
    auto* call = new FrameCreateCallFunc();
    call->_target = target;
    call->_func = func;
    // The target is retained for the wrapper's life and released in the destructor.
    target->retain();
    call->autorelease();
    return call;
}

FrameCreateCallFunc::~FrameCreateCallFunc()
{
    if (_target)
        _target->release();
}

// Calls the stored member function on the target with the frame's JSON.
Frame* FrameCreateCallFunc::excute(const rapidjson::Value& json) { return (_target->*_func)(json); }

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    // Created and initialised on first use, so init runs once here.
    if (!s_sharedCache) {
        s_sharedCache = new ActionTimelineCache();
        s_sharedCache->init();
    }
    return s_sharedCache;
}

void ActionTimelineCache::destroyInstance()
{
    ActionTimelineCache* cache = s_sharedCache;
    s_sharedCache = nullptr;
    if (!cache)
        return;
    // The table's entries hold the cache; a script still holding it keeps an empty cache.
    lark::LKDictionary* funcs = cache->_funcs;
    cache->_funcs = nullptr;
    // Cached actions are emptied before the final releases of the table and the cache.
    cache->purge();
    funcs->release();
    cache->release();
}

ActionTimelineCache::ActionTimelineCache() : _animationActions(new lark::LKDictionary()) { }

ActionTimelineCache::~ActionTimelineCache()
{
    // Clears the shared pointer when this is the shared instance, so getInstance builds a new
    // cache instead of returning a freed one.
    if (s_sharedCache == this)
        s_sharedCache = nullptr;
    if (_animationActions)
        _animationActions->release();
    if (_funcs)
        _funcs->release();
}

void ActionTimelineCache::init()
{
    // Maps each frameType name in the JSON to its loader; an unlisted type yields no timeline.
    static const struct {
        const char* name;
        SEL_FrameCreateFunc loader;
    } kLoaders[] = {
        { "VisibleFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadVisibleFrame },
        { "PositionFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadPositionFrame },
        { "ScaleFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadScaleFrame },
        { "RotationFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadRotationFrame },
        { "SkewFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadSkewFrame },
        { "RotationSkewFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadRotationSkewFrame },
        { "AnchorFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadAnchorPointFrame },
        { "InnerActionFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadInnerActionFrame },
        { "ColorFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadColorFrame },
        { "TextureFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadTextureFrame },
        { "EventFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadEventFrame },
        { "ZOrderFrame", (SEL_FrameCreateFunc)&ActionTimelineCache::loadZOrderFrame },
    };
    // A second call keeps the existing table.
    if (_funcs)
        return;
    _funcs = new lark::LKDictionary();
    // The entries retain the cache: destroyInstance lets go of the table first to end the cycle.
    for (const auto& entry : kLoaders)
        _funcs->setObject(FrameCreateCallFunc::create(this, entry.loader), entry.name);
}

void ActionTimelineCache::purge()
{
    if (_animationActions)
        _animationActions->removeAllObjects();
}

void ActionTimelineCache::removeAction(const std::string& fileName)
{
    if (_animationActions)
        _animationActions->removeObjectForKey(fileName);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    // A cached action is returned itself, not a clone.
    if (auto* cached = static_cast<ActionTimeline*>(_animationActions->objectForKey(fileName)))
        return cached;
    lark::LKFileUtils* files = lark::LKFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(fileName.c_str());
    unsigned long size = 0;
    // The buffer is owned here and freed with delete[] after parsing; a null result is passed on
    // with size 0.
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "r", &size);
    ActionTimeline* action = buildAction(fileName, reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    delete[] bytes;
    return action;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    if (auto* cached = static_cast<ActionTimeline*>(_animationActions->objectForKey(fileName)))
        return cached;
    return buildAction(fileName, content.data(), content.size());
}

ActionTimeline* ActionTimelineCache::buildAction(const std::string& fileName, const char* content, size_t size)
{
    ActionTimeline* action = ActionTimeline::create();
    rapidjson::Document document;
    if (!content || size == 0 || !lark::extension::parseStudioJson(document, content, size)) {
        // Not cached: a file fixed later must still load. Callers chaining calls get an empty action.
        lark::LKLog("timeline file [%s] could not be read or parsed", fileName.c_str());
        return action;
    }
    const rapidjson::Value& json = cacheJson()->getSubDictionary_json(document, "action");
    action->setDuration(cacheJson()->getIntValue_json(json, "duration"));
    // Speed defaults to 1 when absent, and setTimeSpeed ignores a value that is not finite.
    action->setTimeSpeed(cacheJson()->getFloatValue_json(json, "speed", 1.0f));
    const int count = cacheJson()->getArrayCount_json(json, "timelines");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = cacheJson()->getSubDictionary_json(json, "timelines", i);
        // Timelines whose frameType is missing or has no loader are skipped.
        if (Timeline* timeline = loadTimeline(element))
            action->addTimeline(timeline);
    }
    // Cached only after a successful parse, under the name the caller gave rather than the full
    // path.
    _animationActions->setObject(action, fileName);
    return action;
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    auto* action = static_cast<ActionTimeline*>(_animationActions->objectForKey(fileName));
    if (!action)
        action = loadAnimationActionWithFile(fileName);
    // loadAnimationActionWithFile always returns an action, an empty one when loading failed, so
    // clone always has an object. The clone is what callers run.
    return action->clone();
}

Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json)
{
    const char* frameType = cacheJson()->getStringValue_json(json, "frameType");
    if (!frameType)
        return nullptr;
    // After destroyInstance the table is gone, and every timeline is refused.
    auto* func = _funcs ? static_cast<FrameCreateCallFunc*>(_funcs->objectForKey(frameType)) : nullptr;
    if (!func)
        return nullptr;
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(cacheJson()->getIntValue_json(json, "actionTag"));
    const int count = cacheJson()->getArrayCount_json(json, "frames");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = cacheJson()->getSubDictionary_json(json, "frames", i);
        // Each loader returns a fresh frame; the index and tween flag are set here because every
        // frame type has them.
        Frame* frame = func->excute(element);
        frame->setFrameIndex(static_cast<unsigned int>(cacheJson()->getIntValue_json(element, "frameIndex")));
        frame->setTween(cacheJson()->getBooleanValue_json(element, "tween"));
        timeline->addFrame(frame);
    }
    return timeline;
}

Frame* ActionTimelineCache::loadVisibleFrame(const rapidjson::Value& json)
{
    VisibleFrame* frame = VisibleFrame::create();
    frame->setVisible(cacheJson()->getBooleanValue_json(json, "value"));
    return frame;
}

Frame* ActionTimelineCache::loadPositionFrame(const rapidjson::Value& json)
{
    PositionFrame* frame = PositionFrame::create();
    frame->setPosition(lark::LKPoint(cacheFloat(json, "x"), cacheFloat(json, "y")));
    return frame;
}

Frame* ActionTimelineCache::loadScaleFrame(const rapidjson::Value& json)
{
    ScaleFrame* frame = ScaleFrame::create();
    frame->setScaleX(cacheFloat(json, "x"));
    frame->setScaleY(cacheFloat(json, "y"));
    return frame;
}

Frame* ActionTimelineCache::loadRotationFrame(const rapidjson::Value& json)
{
    RotationFrame* frame = RotationFrame::create();
    frame->setRotation(cacheFloat(json, "rotation"));
    return frame;
}

Frame* ActionTimelineCache::loadSkewFrame(const rapidjson::Value& json)
{
    SkewFrame* frame = SkewFrame::create();
    frame->setSkewX(cacheFloat(json, "x"));
    frame->setSkewY(cacheFloat(json, "y"));
    return frame;
}

Frame* ActionTimelineCache::loadRotationSkewFrame(const rapidjson::Value& json)
{
    RotationSkewFrame* frame = RotationSkewFrame::create();
    // Stores the same x and y skew as a SkewFrame; only the frame class differs.
    frame->setSkewX(cacheFloat(json, "x"));
    frame->setSkewY(cacheFloat(json, "y"));
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrame(const rapidjson::Value& json)
{
    AnchorPointFrame* frame = AnchorPointFrame::create();
    frame->setAnchorPoint(lark::LKPoint(cacheFloat(json, "x"), cacheFloat(json, "y")));
    return frame;
}

Frame* ActionTimelineCache::loadInnerActionFrame(const rapidjson::Value& json)
{
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setInnerActionType(cacheJson()->getIntValue_json(json, "innerActionType"));
    frame->setStartFrameIndex(cacheJson()->getIntValue_json(json, "startFrame"));
    return frame;
}

Frame* ActionTimelineCache::loadColorFrame(const rapidjson::Value& json)
{
    ColorFrame* frame = ColorFrame::create();
    // Alpha and each colour channel go through cacheByte, so out-of-range values wrap to their low
    // eight bits.
    frame->setAlpha(cacheByte(json, "alpha"));
    lark::lkColor3B color;
    color.r = cacheByte(json, "red");
    color.g = cacheByte(json, "green");
    color.b = cacheByte(json, "blue");
    frame->setColor(color);
    return frame;
}

Frame* ActionTimelineCache::loadTextureFrame(const rapidjson::Value& json)
{
    TextureFrame* frame = TextureFrame::create();
    // Texture and event names are set only when present; otherwise the frame keeps its default.
    if (const char* texture = cacheJson()->getStringValue_json(json, "value"))
        frame->setTexture(texture);
    return frame;
}

Frame* ActionTimelineCache::loadEventFrame(const rapidjson::Value& json)
{
    EventFrame* frame = EventFrame::create();
    if (const char* event = cacheJson()->getStringValue_json(json, "value"))
        frame->setEvent(event);
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrame(const rapidjson::Value& json)
{
    ZOrderFrame* frame = ZOrderFrame::create();
    frame->setZOrder(cacheJson()->getIntValue_json(json, "value"));
    return frame;
}

} // namespace studio::timeline
