#pragma once
// Reads armature export files (XML, JSON or the binary container, by extension) into armature,
// animation and texture records and registers them with the data manager. Each file is read at
// most once; files can also be read on a loader thread and picked up one per frame.

#include "base/LKObject.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace lark::extension {

class LKArmatureData;
class LKAnimationData;
class LKTextureData;
class LKBoneData;
class LKDisplayData;
class LKMovementData;
class LKMovementBoneData;
class LKFrameData;
class LKContourData;
struct AsyncRequest;

// What one file brought: records with one reference each, registered by whoever finishes the read.
struct DecodedExport {
    DecodedExport() = default;
    DecodedExport(const DecodedExport&) = delete;
    DecodedExport& operator=(const DecodedExport&) = delete;
    ~DecodedExport();
    std::vector<LKArmatureData*> armatures;
    std::vector<LKAnimationData*> animations;
    std::vector<LKTextureData*> textures;
    // Sheet names (without extension) that the export names, relative to its folder.
    std::vector<std::string> sheets;
};

// The context of one file being read.
struct DataInfo {
    AsyncRequest* request = nullptr;
    float contentScale = 1.0f;
    std::string filePath;
    std::string basePath;
    float xmlVersion = 0.0f;
    float exportVersion = 0.1f;
    // Whether the sheets the file names are to be loaded.
    bool autoLoadSheets = false;
    DecodedExport decoded;
};

class LKDataReaderHelper : public LKObject {
public:
    static LKDataReaderHelper* sharedDataReaderHelper();
    // Ends the loader thread (dropping pending work) and forgets every loaded file.
    static void purge();

    LKDataReaderHelper();
    ~LKDataReaderHelper() override;

    void addDataFromFile(const char* filePath);
    void addDataFromFileAsync(const char* imagePath, const char* plistPath, const char* filePath,
                              LKObject* target, SEL_SCHEDULE selector);
    void removeConfigFile(const char* filePath);

    // Decoders of in-memory exports: they fill info.decoded and never touch the registry.
    static void addDataFromCache(const char* text, size_t length, DataInfo& info);
    static void addDataFromJsonCache(const char* text, size_t length, DataInfo& info);
    static void addDataFromBinaryCache(const char* bytes, size_t length, DataInfo& info);

    // Ends a decoded track: skews moved by whole turns towards their successors, and a closing copy
    // of the last key frame at the track's duration.
    static void finishTrack(LKMovementBoneData& track, bool normaliseSkews, bool closeTrack);

    // Registers what info.decoded holds under info.filePath and, when asked, loads its sheets.
    static void registerDecoded(DataInfo& info);

    // The main-thread pickup of background loads: one finished file per call.
    void addDataAsyncCallBack(float dt);

    // The base path of a file path: up to and including its last "/", or empty.
    static std::string basePathOf(const std::string& path);
    // The extension, from the last "." on (empty without one).
    static std::string extensionOf(const std::string& path);

    // Blocks until the loader thread has decoded every file asked for so far (their pickup still
    // comes one per frame) or the deadline has passed; false when files are still undecoded then.
    // For tests and tools that must not depend on timing.
    bool waitForBackgroundDecoding(std::chrono::steady_clock::time_point deadline);

    const std::vector<std::string>& getConfigFileList() const { return m_configFileList; }

    // The XML decoders; each returns a new record with one reference.
    static LKArmatureData* decodeArmature(tinyxml2::XMLElement* element, DataInfo& info);
    static LKBoneData* decodeBone(tinyxml2::XMLElement* element, DataInfo& info);
    static LKDisplayData* decodeBoneDisplay(tinyxml2::XMLElement* element, DataInfo& info);
    static LKAnimationData* decodeAnimation(tinyxml2::XMLElement* element, DataInfo& info);
    static LKMovementData* decodeMovement(tinyxml2::XMLElement* element, LKArmatureData* armatureData,
                                          DataInfo& info);
    static LKMovementBoneData* decodeMovementBone(tinyxml2::XMLElement* element,
                                                  tinyxml2::XMLElement* parentElement, LKBoneData* boneData,
                                                  DataInfo& info);
    static LKFrameData* decodeFrame(tinyxml2::XMLElement* element, tinyxml2::XMLElement* parentFrameElement,
                                    LKBoneData* boneData, DataInfo& info);
    static LKTextureData* decodeTexture(tinyxml2::XMLElement* element, DataInfo& info);
    static LKContourData* decodeContour(tinyxml2::XMLElement* element, DataInfo& info);

    // Process-wide factor for positions read from XML frames and skins; 1.
    static float s_PositionReadScale;

    struct Loader;

private:
    // Ends the loader thread; pending work is dropped and its targets released uncalled.
    void stopLoader();
    // The run's end: waits for the loader thread until the deadline, then as stopLoader; false when
    // the thread has not ended by then.
    bool endLoaderBy(std::chrono::steady_clock::time_point deadline);

    std::vector<std::string> m_configFileList;
    std::unique_ptr<Loader> m_loader;
};

} // namespace lark::extension
