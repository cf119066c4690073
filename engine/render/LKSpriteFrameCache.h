#pragma once
// The registry of sprite frames by name, filled from sprite-sheet property lists, with alias names
// and the sheets already loaded.

#include "base/LKObject.h"

#include <set>
#include <string>

namespace lark {

class LKDictionary;
class LKSpriteFrame;
class LKTexture2D;

class LKSpriteFrameCache : public LKObject {
public:
    LKSpriteFrameCache();
    ~LKSpriteFrameCache() override;

    static LKSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    // The texture is the sheet's "textureFileName" in the sheet's folder, else the sheet's name with
    // ".png". An unreadable sheet shows a message box; a missing texture leaves the sheet unrecorded.
    void addSpriteFramesWithFile(const char* plist);
    // Nothing happens when the texture does not load.
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* plist, LKTexture2D* texture);
    // Names already cached keep their first frame.
    void addSpriteFramesWithDictionary(LKDictionary* dictionary, LKTexture2D* texture);
    void addSpriteFrame(LKSpriteFrame* frame, const char* frameName);

    // The frame under the name or under the frame name the alias maps to; null when neither.
    LKSpriteFrame* spriteFrameByName(const char* name);

    void removeSpriteFrames();
    // Frames only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const char* name);
    // Aliases stay.
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromDictionary(LKDictionary* dictionary);
    void removeSpriteFramesFromTexture(LKTexture2D* texture);

    LKSpriteFrameCache(const LKSpriteFrameCache&) = delete;
    LKSpriteFrameCache& operator=(const LKSpriteFrameCache&) = delete;

private:
    bool isSheetLoaded(const char* plist) const;

    LKDictionary* m_pSpriteFrames;
    LKDictionary* m_pSpriteFramesAliases;
    // Sheet names exactly as callers passed them.
    std::set<std::string> m_loadedFileNames;
};

} // namespace lark
