#pragma once
// Loads the animation of node-tree exports ("action" of the file's root) into action timelines,
// keeps one per file name and hands out clones of it.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>
#include <string>

namespace lark {
class LKDictionary;
}

namespace studio::timeline {

class ActionTimeline;
class Frame;
class Timeline;

typedef Frame* (lark::LKObject::*SEL_FrameCreateFunc)(const rapidjson::Value& json);

// One entry of the frame loader table: a retained target and its loader.
class FrameCreateCallFunc : public lark::LKObject {
public:
    // Null for a null target.
    static FrameCreateCallFunc* create(lark::LKObject* target, SEL_FrameCreateFunc func);
    ~FrameCreateCallFunc() override;
    Frame* excute(const rapidjson::Value& json);

private:
    lark::LKObject* _target = nullptr;
    SEL_FrameCreateFunc _func = nullptr;
};

class ActionTimelineCache : public lark::LKObject {
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();

    ActionTimelineCache();
    ~ActionTimelineCache() override;

    void init();
    void purge();
    void removeAction(const std::string& fileName);
    // The cached action itself (not a clone); loaded and cached when absent.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // The cached action of the name when there is one, the content ignored.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    // A clone of the cached action, to run.
    ActionTimeline* createAction(const std::string& fileName);

    Timeline* loadTimeline(const rapidjson::Value& json);

    Frame* loadVisibleFrame(const rapidjson::Value& json);
    Frame* loadPositionFrame(const rapidjson::Value& json);
    Frame* loadScaleFrame(const rapidjson::Value& json);
    Frame* loadRotationFrame(const rapidjson::Value& json);
    Frame* loadSkewFrame(const rapidjson::Value& json);
    Frame* loadRotationSkewFrame(const rapidjson::Value& json);
    Frame* loadAnchorPointFrame(const rapidjson::Value& json);
    Frame* loadInnerActionFrame(const rapidjson::Value& json);
    Frame* loadColorFrame(const rapidjson::Value& json);
    Frame* loadTextureFrame(const rapidjson::Value& json);
    Frame* loadEventFrame(const rapidjson::Value& json);
    Frame* loadZOrderFrame(const rapidjson::Value& json);

    ActionTimelineCache(const ActionTimelineCache&) = delete;
    ActionTimelineCache& operator=(const ActionTimelineCache&) = delete;

private:
    ActionTimeline* buildAction(const std::string& fileName, const char* content, size_t size);

    lark::LKDictionary* _funcs = nullptr;
    lark::LKDictionary* _animationActions = nullptr;
};

} // namespace studio::timeline
