// Skeleton and atlas documents from memory: a record, null or an invalid-argument error, never a
// crash. A skeleton that loads is built into armatures that play every animation for a while.

#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/BaseFactory.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/XMLDataParser.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace boneKit;

// A bridge that stores the display pointer it is given and ignores every other call, so slots need
// no renderer.
class QuietBridge : public IDisplayBridge {
public:
    bool getVisible() override { return true; }
    void setVisible(bool) override {}
    Object* getDisplay() override { return m_display; }
    void setDisplay(Object* display) override { m_display = display; }
    void dispose() override {}
    void updateTransform(Matrix&, DBTransform&) override {}
    void updateColor(float, float, float, float, float, float, float, float) override {}
    void updateBlendMode(const std::string&) override {}
    void addDisplay(Object*, int) override {}
    void removeDisplay() override {}

private:
    Object* m_display = nullptr;
};

// A factory whose file loaders do nothing; its armatures and displays are bare Objects, and its
// slots sit on a QuietBridge.
class PlainFactory : public BaseFactory {
public:
    void loadSkeletonFile(const std::string&, const std::string&) override {}
    void loadTextureAtlasFile(const std::string&, const std::string&) override {}
    Armature* generateArmature() override { return new Armature(new Object()); }
    Slot* generateSlot() override { return new Slot(new QuietBridge()); }
    Object* generateDisplay(ITextureAtlas*, const std::string&, float, float) override { return new Object(); }
};

void play(SkeletonData* data)
{
    PlainFactory factory;
    // The extra reference balances the caller's release after play returns, since the factory is
    // handed the same pointer.
    data->retain();
    factory.addSkeletonData(data, "fuzz");
    for (ArmatureData* armatureData : data->armatureDataList) {
        // Names the factory cannot build give null and are skipped; each built armature is deleted
        // when the unique_ptr leaves the loop body.
        std::unique_ptr<Armature> armature(factory.buildArmature(armatureData->name, "", "fuzz"));
        if (!armature)
            continue;
        armature->addEventListener("complete", [](Event*) {}, "fuzz");
        armature->addEventListener("boneFrameEvent", [](Event*) {}, "fuzz");
        for (AnimationData* animation : armatureData->animationDataList) {
            // Each animation is started, then advanced 8 times by 0.125 s, one second in all,
            // before the next one starts.
            armature->getAnimation()->gotoAndPlay(animation->name, -1.f, -1.f, NaN, 0, "", "all");
            for (int frame = 0; frame < 8; ++frame)
                armature->advanceTime(0.125f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    try {
        // The skeleton is released here only when parsing returned one.
        if (SkeletonData* skeleton = XMLDataParser::parseSkeletonBuffer(bytes, size)) {
            play(skeleton);
            skeleton->release();
        }
    } catch (const std::invalid_argument&) {
    }
    try {
        // The atlas result is deleted at once; deleting null does nothing.
        delete XMLDataParser::parseTextureAtlasBuffer(bytes, size, "folder/");
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
