/*
 * Keeps a process-wide dictionary of animations by name and fills it from property-list
 * dictionaries. addAnimationsWithFile resolves and reads the file. addAnimationsWithDictionary
 * then loads the sprite sheets listed under "properties" into the shared sprite frame cache before
 * parsing, because both format parsers look frames up there by name. The "format" number picks
 * parseVersion1, which reads frame-name lists with a delay, or parseVersion2, which reads
 * per-frame units, notification dictionaries, loops and the restore flag. Parsed animations are
 * added to the shared cache.
 */
#include "render/LKAnimationCache.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKString.h"
#include "render/LKAnimation.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"

#include <string>

namespace lark {

namespace {

LKAnimationCache* s_sharedAnimationCache = nullptr;

} // namespace

LKAnimationCache::LKAnimationCache()
    : m_pAnimations(new LKDictionary())
{
}

LKAnimationCache::~LKAnimationCache()
{
    m_pAnimations->release();
}

LKAnimationCache* LKAnimationCache::sharedAnimationCache()
{
    if (!s_sharedAnimationCache)
        s_sharedAnimationCache = new LKAnimationCache();
    return s_sharedAnimationCache;
}

void LKAnimationCache::purgeSharedAnimationCache()
{
    // Releases the shared instance and forgets it, so the next sharedAnimationCache call creates a
    // new, empty cache.
    if (s_sharedAnimationCache)
        s_sharedAnimationCache->release();
    s_sharedAnimationCache = nullptr;
}

void LKAnimationCache::addAnimation(LKAnimation* animation, const char* name)
{
    if (!animation || !name)
        return;
    m_pAnimations->setObject(animation, name);
}

void LKAnimationCache::removeAnimationByName(const char* name)
{
    if (!name)
        return;
    m_pAnimations->removeObjectForKey(name);
}

LKAnimation* LKAnimationCache::animationByName(const char* name)
{
    if (!name)
        return nullptr;
    // Unchecked cast: whatever object was stored under the name is returned as an animation.
    return static_cast<LKAnimation*>(m_pAnimations->objectForKey(name));
}

void LKAnimationCache::addAnimationsWithFile(const char* plist)
{
    if (!plist)
        return;
    // The file is read from the resolved path, but the name as given is passed on so that sheet
    // names resolve relative to it.
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    LKDictionary* dictionary = LKDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dictionary)
        return;
    addAnimationsWithDictionary(dictionary, plist);
    // The dictionary from the thread-safe loader is released after parsing, so this call owns it.
    dictionary->release();
}

void LKAnimationCache::addAnimationsWithDictionary(LKDictionary* dictionary, const char* plist)
{
    auto* animations
        = dictionary ? dynamic_cast<LKDictionary*>(dictionary->objectForKey("animations")) : nullptr;
    // Without an "animations" dictionary nothing happens, not even sheet loading.
    if (!animations)
        return;

    // Without "properties" the format is 1. Otherwise "format" is used as read, so any value other
    // than 1 or 2 loads the sheets but adds no animations.
    int version = 1;
    if (auto* properties = dynamic_cast<LKDictionary*>(dictionary->objectForKey("properties"))) {
        version = properties->valueForKey("format")->intValue();
        if (auto* sheets = dynamic_cast<LKArray*>(properties->objectForKey("spritesheets"))) {
            LKSpriteFrameCache* frameCache = LKSpriteFrameCache::sharedSpriteFrameCache();
            LKObject* object = nullptr;
            LKARRAY_FOREACH(sheets, object)
            {
                auto* sheet = dynamic_cast<LKString*>(object);
                if (!sheet)
                    continue;
                // With a file name, each sheet is resolved relative to that file; otherwise the
                // sheet string is passed as it is.
                if (plist)
                    frameCache->addSpriteFramesWithFile(
                        LKFileUtils::sharedFileUtils()->fullPathFromRelativeFile(sheet->getCString(), plist));
                else
                    frameCache->addSpriteFramesWithFile(sheet->getCString());
            }
        }
    }

    if (version == 1)
        parseVersion1(animations);
    else if (version == 2)
        parseVersion2(animations);
}

void LKAnimationCache::parseVersion1(LKDictionary* animations)
{
    LKSpriteFrameCache* frameCache = LKSpriteFrameCache::sharedSpriteFrameCache();
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(animations, element)
    {
        auto* entry = dynamic_cast<LKDictionary*>(element->getObject());
        auto* frameNames = entry ? dynamic_cast<LKArray*>(entry->objectForKey("frames")) : nullptr;
        if (!frameNames)
            continue;

        LKArray* frames = new LKArray(frameNames->count());
        LKObject* object = nullptr;
        LKARRAY_FOREACH(frameNames, object)
        {
            auto* name = dynamic_cast<LKString*>(object);
            // Names that are not strings, or are not in the sprite frame cache, are skipped, so an
            // animation may hold fewer frames than listed.
            LKSpriteFrame* spriteFrame = name ? frameCache->spriteFrameByName(name->getCString()) : nullptr;
            if (!spriteFrame)
                continue;
            auto* frame = new LKAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1.0f, nullptr);
            frames->addObject(frame);
            frame->release();
        }

        // An animation whose frames all failed is not added. Format 1 gives one loop and 1 unit
        // per frame, so the duration is frame count times "delay".
        if (frames->count() > 0) {
            auto* animation = new LKAnimation();
            animation->initWithAnimationFrames(frames, entry->valueForKey("delay")->floatValue(), 1);
            // The shared cache retains the animation, so the local creation reference is released.
            sharedAnimationCache()->addAnimation(animation, element->getStrKey());
            animation->release();
        }
        frames->release();
    }
}

void LKAnimationCache::parseVersion2(LKDictionary* animations)
{
    LKSpriteFrameCache* frameCache = LKSpriteFrameCache::sharedSpriteFrameCache();
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(animations, element)
    {
        auto* entry = dynamic_cast<LKDictionary*>(element->getObject());
        auto* frameEntries = entry ? dynamic_cast<LKArray*>(entry->objectForKey("frames")) : nullptr;
        if (!frameEntries)
            continue;

        LKArray* frames = new LKArray(frameEntries->count());
        LKObject* object = nullptr;
        LKARRAY_FOREACH(frameEntries, object)
        {
            auto* frameEntry = dynamic_cast<LKDictionary*>(object);
            if (!frameEntry)
                continue;
            LKSpriteFrame* spriteFrame
                = frameCache->spriteFrameByName(frameEntry->valueForKey("spriteframe")->getCString());
            if (!spriteFrame)
                continue;
            auto* frame = new LKAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, frameEntry->valueForKey("delayUnits")->floatValue(),
                dynamic_cast<LKDictionary*>(frameEntry->objectForKey("notification")));
            frames->addObject(frame);
            frame->release();
        }

        // A missing or empty "loops" means 1; otherwise the number is cast to unsigned, so "3"
        // gives 3.
        const LKString* loops = entry->valueForKey("loops");
        auto* animation = new LKAnimation();
        // Unlike format 1, the animation is added even when no frame resolved, giving an empty
        // animation with 0 units.
        animation->initWithAnimationFrames(frames, entry->valueForKey("delayPerUnit")->floatValue(),
            loops->length() > 0 ? static_cast<unsigned int>(loops->intValue()) : 1u);
        animation->setRestoreOriginalFrame(entry->valueForKey("restoreOriginalFrame")->boolValue());
        sharedAnimationCache()->addAnimation(animation, element->getStrKey());
        animation->release();
        frames->release();
    }
}

} // namespace lark
