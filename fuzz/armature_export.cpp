// The armature export decoders from memory: the first byte chooses XML, JSON or the binary
// container, the rest is the export. The records are walked, then registered, and every armature
// they name is built on a headless GLES2 context and plays each of its movements for 30 frames;
// the file is removed again. Sprite frames and particle files are never found (an empty folder).

#include "FuzzSurface.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKGLSurface.h"
#include "scene/LKConfiguration.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDatas.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::extension;

volatile size_t armatureExportSink;

namespace {

size_t walk(const DecodedExport& decoded)
{
    size_t sum = decoded.sheets.size();
    for (LKArmatureData* armature : decoded.armatures)
        sum += armature->bones->count();
    for (LKAnimationData* animation : decoded.animations) {
        for (const std::string& name : animation->movementOrder) {
            LKMovementData* movement = animation->getMovement(name.c_str());
            sum += movement ? movement->boneTracks->count() : 0;
        }
    }
    for (LKTextureData* texture : decoded.textures)
        sum += texture->contours->count();
    return sum;
}

// Builds each armature by name and steps every movement it has.
void play(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        LKArmature* armature = LKArmature::create(name.c_str());
        if (!armature)
            continue;
        LKArmatureAnimation* animation = armature->getAnimation();
        const int movements = animation->getMovementCount();
        for (int index = 0; index < movements && index < 8; ++index) {
            animation->playWithIndex(index);
            for (int frame = 0; frame < 30; ++frame)
                armature->update(1.0f / 60);
        }
        armature->boundingBox();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<LKGLSurface> surface = [] {
        auto made = makeFuzzSurface();
        useScratchBundle("armatures");
        return made;
    }();
    (void)surface;

    if (size < 1)
        return 0;
    DataInfo info;
    info.filePath = "fuzz";
    const char* text = reinterpret_cast<const char*>(data + 1);
    switch (data[0] % 3) {
    case 0:
        LKDataReaderHelper::addDataFromCache(text, size - 1, info);
        break;
    case 1:
        LKDataReaderHelper::addDataFromJsonCache(text, size - 1, info);
        break;
    default:
        LKDataReaderHelper::addDataFromBinaryCache(text, size - 1, info);
        break;
    }
    armatureExportSink = walk(info.decoded);

    std::vector<std::string> names;
    for (LKArmatureData* armature : info.decoded.armatures)
        names.push_back(armature->name);
    LKDataReaderHelper::registerDecoded(info);
    play(names);
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
    LKArmatureDataManager::sharedArmatureDataManager()->removeArmatureFileInfo("fuzz");
    return 0;
}
