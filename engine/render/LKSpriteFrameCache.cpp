/*
 * Keeps one registry of sprite frames keyed by name, filled from sprite-sheet dictionaries in one
 * of four layouts, plus a second dictionary mapping alias names to frame names and a set of sheet
 * names already loaded. The file loaders read the sheet, pick or load the texture, hand both to
 * addSpriteFramesWithDictionary, and record the sheet so that loading it again is skipped. Lookups
 * try the frame name first and the alias second. Removing frames by name or by unused state clears
 * the loaded-sheet set, so a later load of any sheet re-adds whatever frames are missing, while
 * names still cached are left alone.
 */
#include "render/LKSpriteFrameCache.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKGeometryString.h"
#include "base/LKString.h"
#include "platform/LKCommon.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace lark {

namespace {

// Created on first use by sharedSpriteFrameCache and reset to null by purgeSharedSpriteFrameCache,
// so a later call builds a fresh, empty cache.
LKSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The sheet's dictionary, owned by the caller; null when it cannot be read.
LKDictionary* readSheet(const char* plist)
{
    // Sheet names are resolved through the file utilities first, so callers may pass a name
    // relative to the search paths.
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    return LKDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
}

// Reads a numeric field of a frame entry; used only by the format 0 layout, which stores each
// number under its own key.
float floatOf(LKDictionary* entry, const char* key)
{
    return entry->valueForKey(key)->floatValue();
}

// Returns the field's text for the string parsers used by formats 1 to 3, such as a rect written
// as one string.
const char* textOf(LKDictionary* entry, const char* key)
{
    return entry->valueForKey(key)->getCString();
}

// Untrimmed sizes may be written negative; only their magnitude counts.
float magnitudeOf(LKDictionary* entry, const char* key)
{
    // The value goes through an integer and its absolute value, so an untrimmed width written as
    // -64 becomes 64.0.
    return static_cast<float>(std::llabs(static_cast<long long>(entry->valueForKey(key)->intValue())));
}

} // namespace

LKSpriteFrameCache::LKSpriteFrameCache()
    : m_pSpriteFrames(new LKDictionary())
    , m_pSpriteFramesAliases(new LKDictionary())
{
}

LKSpriteFrameCache::~LKSpriteFrameCache()
{
    m_pSpriteFrames->release();
    m_pSpriteFramesAliases->release();
}

LKSpriteFrameCache* LKSpriteFrameCache::sharedSpriteFrameCache()
{
    if (!s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache = new LKSpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void LKSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    if (s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

void LKSpriteFrameCache::addSpriteFramesWithDictionary(LKDictionary* dictionary, LKTexture2D* texture)
{
    if (!dictionary)
        return;
    // The metadata is optional: without it the sheet is read as format 0.
    auto* metadata = dynamic_cast<LKDictionary*>(dictionary->objectForKey("metadata"));
    auto* frames = dynamic_cast<LKDictionary*>(dictionary->objectForKey("frames"));
    if (!frames)
        return;
    const int format = metadata ? metadata->valueForKey("format")->intValue() : 0;
    // Only formats 0 to 3 are understood; any other value adds no frames at all.
    if (format < 0 || format > 3)
        return;

    LKDictElement* element = nullptr;
    LKDICT_FOREACH(frames, element)
    {
        auto* entry = dynamic_cast<LKDictionary*>(element->getObject());
        const char* name = element->getStrKey();
        // Entries that are not dictionaries are skipped. A name that is already cached keeps its
        // first frame, and for format 3 the aliases listed in the skipped entry are not recorded
        // either.
        if (!entry || m_pSpriteFrames->objectForKey(name))
            continue;

        LKRect rect;
        bool rotated = false;
        LKPoint offset;
        LKSize originalSize;
        if (format == 0) {
            // Format 0 has no rotation flag, so frames from it are never rotated.
            rect = LKRect(
                floatOf(entry, "x"), floatOf(entry, "y"), floatOf(entry, "width"), floatOf(entry, "height"));
            offset = LKPoint(floatOf(entry, "offsetX"), floatOf(entry, "offsetY"));
            originalSize = LKSize(magnitudeOf(entry, "originalWidth"), magnitudeOf(entry, "originalHeight"));
        } else if (format == 1 || format == 2) {
            rect = LKRectFromString(textOf(entry, "frame"));
            // Format 1 has no rotation field; only format 2 reads one.
            rotated = format == 2 && entry->valueForKey("rotated")->boolValue();
            offset = LKPointFromString(textOf(entry, "offset"));
            originalSize = LKSizeFromString(textOf(entry, "sourceSize"));
        } else {
            const LKSize spriteSize = LKSizeFromString(textOf(entry, "spriteSize"));
            const LKRect textureRect = LKRectFromString(textOf(entry, "textureRect"));
            // Format 3 takes the position from textureRect but the size from spriteSize.
            rect = LKRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            rotated = entry->valueForKey("textureRotated")->boolValue();
            offset = LKPointFromString(textOf(entry, "spriteOffset"));
            originalSize = LKSizeFromString(textOf(entry, "spriteSourceSize"));

            // Each alias string is stored as a key mapping to this frame's name; entries in the
            // list that are not strings are ignored.
            if (auto* aliases = dynamic_cast<LKArray*>(entry->objectForKey("aliases"))) {
                LKObject* object = nullptr;
                LKARRAY_FOREACH(aliases, object)
                {
                    auto* alias = dynamic_cast<LKString*>(object);
                    if (!alias)
                        continue;
                    // The alias dictionary keeps its own reference to the target string, so the
                    // local reference is released right after storing it.
                    auto* target = new LKString(name);
                    m_pSpriteFramesAliases->setObject(target, alias->getCString());
                    target->release();
                }
            }
        }

        auto* frame = new LKSpriteFrame();
        // Every value here comes from the sheet, which is in pixels, so the pixel form of
        // initWithTexture is used.
        frame->initWithTexture(texture, rect, rotated, offset, originalSize);
        m_pSpriteFrames->setObject(frame, name);
        // The registry dictionary now holds the frame; dropping this reference leaves it as the
        // only owner, which removeUnusedSpriteFrames relies on.
        frame->release();
    }
}

void LKSpriteFrameCache::addSpriteFramesWithFile(const char* plist)
{
    // A sheet already recorded under the same string is not read again.
    if (!plist || isSheetLoaded(plist))
        return;
    LKDictionary* dictionary = readSheet(plist);
    if (!dictionary) {
        // The sheet name is the box's title and the text is empty.
        LKMessageBox(plist, "");
        return;
    }

    std::string texturePath;
    auto* metadata = dynamic_cast<LKDictionary*>(dictionary->objectForKey("metadata"));
    const LKString* textureFileName = metadata ? metadata->valueForKey("textureFileName") : nullptr;
    if (textureFileName && textureFileName->length() > 0) {
        texturePath
            = LKFileUtils::sharedFileUtils()->fullPathFromRelativeFile(textureFileName->getCString(), plist);
    } else {
        texturePath = plist;
        // The extension is swapped for ".png": "sheets/hero.plist" becomes "sheets/hero.png", and
        // a name with no dot just gets ".png" appended.
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos)
            texturePath.erase(dot);
        texturePath += ".png";
    }

    // The sheet is recorded only when its texture loads, so a failed load can be retried later
    // with the same name.
    if (LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage(texturePath.c_str())) {
        addSpriteFramesWithDictionary(dictionary, texture);
        m_loadedFileNames.insert(plist);
    }
    // The dictionary is released on both paths once its frames have been copied into LKSpriteFrame
    // objects.
    dictionary->release();
}

void LKSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName)
{
    if (!plist || !textureFileName)
        return;
    // The already-loaded check happens in the texture overload, after the texture has been loaded.
    if (LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage(textureFileName))
        addSpriteFramesWithFile(plist, texture);
}

void LKSpriteFrameCache::addSpriteFramesWithFile(const char* plist, LKTexture2D* texture)
{
    // Frames without a texture or a file name could never be drawn.
    if (!plist || !texture || isSheetLoaded(plist))
        return;
    // Unlike the single-argument form, an unreadable sheet is silently ignored here.
    if (LKDictionary* dictionary = readSheet(plist)) {
        addSpriteFramesWithDictionary(dictionary, texture);
        m_loadedFileNames.insert(plist);
        dictionary->release();
    }
}

void LKSpriteFrameCache::addSpriteFrame(LKSpriteFrame* frame, const char* frameName)
{
    if (!frame || !frameName)
        return;
    // An existing frame under the same name is replaced, unlike frames added from a sheet.
    m_pSpriteFrames->setObject(frame, frameName);
}

LKSpriteFrame* LKSpriteFrameCache::spriteFrameByName(const char* name)
{
    if (!name)
        return nullptr;
    // A real frame name wins over an alias with the same text.
    if (auto* frame = static_cast<LKSpriteFrame*>(m_pSpriteFrames->objectForKey(name)))
        return frame;
    if (auto* target = static_cast<LKString*>(m_pSpriteFramesAliases->objectForKey(name)))
        return static_cast<LKSpriteFrame*>(m_pSpriteFrames->objectForKey(target->getCString()));
    return nullptr;
}

void LKSpriteFrameCache::removeSpriteFrames()
{
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_loadedFileNames.clear();
}

void LKSpriteFrameCache::removeUnusedSpriteFrames()
{
    bool removed = false;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pSpriteFrames, element)
    {
        // A count of one means the registry dictionary is the only holder of the frame.
        if (element->getObject()->retainCount() == 1) {
            m_pSpriteFrames->removeObjectForElememt(element);
            removed = true;
        }
    }
    // Which sheets the frames came from is not known: every sheet may load again.
    if (removed)
        m_loadedFileNames.clear();
}

void LKSpriteFrameCache::removeSpriteFrameByName(const char* name)
{
    if (!name)
        return;
    // Removing through an alias removes both the target frame and that alias; other aliases
    // pointing to the same frame stay and then resolve to null.
    if (auto* target = static_cast<LKString*>(m_pSpriteFramesAliases->objectForKey(name))) {
        m_pSpriteFrames->removeObjectForKey(target->getCString());
        m_pSpriteFramesAliases->removeObjectForKey(name);
    } else {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    // The frame's sheet is not known here, so every sheet is allowed to load again.
    m_loadedFileNames.clear();
}

void LKSpriteFrameCache::removeSpriteFramesFromFile(const char* plist)
{
    if (!plist)
        return;
    // The sheet is read again only to learn its frame names; an unreadable sheet removes nothing
    // but is still forgotten as loaded.
    if (LKDictionary* dictionary = readSheet(plist)) {
        removeSpriteFramesFromDictionary(dictionary);
        dictionary->release();
    }
    m_loadedFileNames.erase(plist);
}

void LKSpriteFrameCache::removeSpriteFramesFromDictionary(LKDictionary* dictionary)
{
    auto* frames = dictionary ? dynamic_cast<LKDictionary*>(dictionary->objectForKey("frames")) : nullptr;
    if (!frames)
        return;
    std::vector<std::string> names;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(frames, element)
    {
        // Only the sheet's names that are cached now are collected; frames under those names are
        // removed even when they were added from another sheet or by addSpriteFrame.
        if (m_pSpriteFrames->objectForKey(element->getStrKey()))
            names.emplace_back(element->getStrKey());
    }
    for (const std::string& name : names)
        m_pSpriteFrames->removeObjectForKey(name);
}

void LKSpriteFrameCache::removeSpriteFramesFromTexture(LKTexture2D* texture)
{
    if (!texture)
        return;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pSpriteFrames, element)
    {
        // getTexture also matches frames that have only a texture file name, when the texture
        // cache holds that file's texture.
        if (static_cast<LKSpriteFrame*>(element->getObject())->getTexture() == texture)
            m_pSpriteFrames->removeObjectForElememt(element);
    }
}

bool LKSpriteFrameCache::isSheetLoaded(const char* plist) const
{
    // Names are compared as exact strings, so "a.plist" and "./a.plist" count as different sheets.
    return plist && m_loadedFileNames.count(plist) != 0;
}

} // namespace lark
