#pragma once
// The registry of animations by name, filled by code or from animation property lists, which load
// the sprite sheets they name first.

#include "base/LKObject.h"

namespace lark {

class LKAnimation;
class LKDictionary;

class LKAnimationCache : public LKObject {
public:
    LKAnimationCache();
    ~LKAnimationCache() override;

    static LKAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    // Replaces any animation under the name.
    void addAnimation(LKAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    LKAnimation* animationByName(const char* name);

    // Nothing is added when the file cannot be read.
    void addAnimationsWithFile(const char* plist);
    // Sheet names are taken relative to the file's folder when the file name is given.
    void addAnimationsWithDictionary(LKDictionary* dictionary, const char* plist = nullptr);

    LKAnimationCache(const LKAnimationCache&) = delete;
    LKAnimationCache& operator=(const LKAnimationCache&) = delete;

private:
    void parseVersion1(LKDictionary* animations);
    void parseVersion2(LKDictionary* animations);

    LKDictionary* m_pAnimations;
};

} // namespace lark
