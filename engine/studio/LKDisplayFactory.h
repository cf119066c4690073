/*
 * All functions are static and keep no state. The display manager calls createDisplay for records
 * read from bone data and addDisplay for records added later by index.
 */
#pragma once
// Builds display nodes from display records and refreshes them every frame.

namespace lark::extension {

class LKBone;
class LKDecorativeDisplay;
class LKDisplayData;
class LKSkin;

class LKDisplayFactory {
public:
    static void addDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData);
    static void createDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay);
    static void updateDisplay(LKBone* bone, float dt, bool dirty);

    // Each add function copies the given record into a new record of its own kind, stores it, then
    // calls the matching create function. The create functions read the record already stored on
    // the decorative display.
    static void addSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData);
    static void createSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay);
    static void initSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, const char* displayName,
                                  LKSkin* skin);

    static void addArmatureDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData);
    static void createArmatureDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay);

    static void addParticleDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData);
    static void createParticleDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(LKBone* bone, float dt);
};

} // namespace lark::extension
