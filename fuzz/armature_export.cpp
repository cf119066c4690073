// The armature export decoders from memory: the first byte chooses XML, JSON or the binary
// container, the rest is the export. The records are walked and released; nothing is registered.

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDatas.h"

#include <cstdint>

using namespace lark;
using namespace lark::extension;

volatile size_t armatureExportSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
    size_t sum = info.decoded.sheets.size();
    for (LKArmatureData* armature : info.decoded.armatures)
        sum += armature->bones->count();
    for (LKAnimationData* animation : info.decoded.animations) {
        for (const std::string& name : animation->movementOrder) {
            LKMovementData* movement = animation->getMovement(name.c_str());
            sum += movement ? movement->boneTracks->count() : 0;
        }
    }
    for (LKTextureData* texture : info.decoded.textures)
        sum += texture->contours->count();
    armatureExportSink = sum;
    return 0;
}
