/*
 * Builds a widget tree from a UI export file and keeps the reader state shared between loads. Both
 * load paths follow the same steps. They record the file's folder, read the whole file into a
 * FileData buffer that is freed on every return, parse it, and turn its "version" text into an
 * integer. That integer picks the property reader. The reader is released through ReleaseObject
 * when the call ends. One shared instance lives in s_sharedReader and is made lazily by
 * shareReader. Its _fileDesignSizes dictionary is retained for the instance's whole life.
 */
#include "ui/GUIReader.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKGeometryString.h"
#include "base/LKString.h"
#include "studio/DictionaryHelper.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"
#include "ui/ReaderSupport.h"
#include "ui/Widget.h"
#include "ui/WidgetPropertiesReader.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <rapidjson/document.h>

namespace lark::extension {

namespace {

// The shared instance. The destructor clears it when it is the one being destroyed, so a later
// shareReader never returns a freed object.
GUIReader* s_sharedReader = nullptr;

// Owns the buffer that getFileData returns and frees it with delete[] when the load function
// returns, whichever return path is taken.
struct FileData {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    ~FileData() { delete[] bytes; }
};

// Property readers are made for one file and released after it.
struct ReleaseObject {
    // Deleter for std::unique_ptr. It drops the reference count instead of calling delete, because
    // property readers are reference-counted LKObjects.
    void operator()(LKObject* object) const { object->release(); }
};

} // namespace

GUIReader::GUIReader() : _fileDesignSizes(LKDictionary::create())
{
    // The dictionary comes back autoreleased, so it is retained here to outlive the current pool.
    // The destructor balances this with release.
    _fileDesignSizes->retain();
    // The factory registers every widget and widget reader when first made.
    ObjectFactory::getInstance();
}

GUIReader::~GUIReader()
{
    if (s_sharedReader == this)
        s_sharedReader = nullptr;
    _fileDesignSizes->removeAllObjects();
    _fileDesignSizes->release();
}

GUIReader* GUIReader::shareReader()
{
    if (!s_sharedReader)
        s_sharedReader = new GUIReader();
    return s_sharedReader;
}

void GUIReader::purge()
{
    if (s_sharedReader)
        s_sharedReader->release();
    s_sharedReader = nullptr;
}

int GUIReader::getVersionInteger(const char* version) const
{
    if (!version || std::strlen(version) <= 6)
        return 0;
    std::string remaining = version;
    long long fields[4] = {};
    for (long long& field : fields) {
        const size_t dot = remaining.find('.');
        if (dot == std::string::npos) {
            field = studioTextToInt(remaining.c_str());
            if (!remaining.empty())
                remaining.pop_back();
        } else {
            field = studioTextToInt(remaining.substr(0, dot).c_str());
            remaining = remaining.substr(dot + 1);
        }
    }
    // Summed in long long and clamped, so large fields saturate at INT_MAX or INT_MIN instead of
    // overflowing int.
    const long long value = fields[0] * 1000 + fields[1] * 100 + fields[2] * 10 + fields[3];
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void GUIReader::storeFileDesignSize(const char* fileName, const LKSize& size)
{
    if (!_fileDesignSizes || !fileName)
        return;
    // Stored as "{width,height}" text, which getFileDesignSize parses back with LKSizeFromString.
    _fileDesignSizes->setObject(LKString::createWithFormat("{%f,%f}", size.width, size.height), fileName);
}

LKSize GUIReader::getFileDesignSize(const char* fileName) const
{
    if (!_fileDesignSizes || !fileName)
        return LKSizeZero;
    // A stored object that is not a string also yields the zero size.
    const LKString* stored = dynamic_cast<LKString*>(_fileDesignSizes->objectForKey(fileName));
    return stored ? LKSizeFromString(stored->getCString()) : LKSizeZero;
}

void GUIReader::setFilePathOf(const char* fileName)
{
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    const size_t slash = fullPath.rfind('/');
    // Keeps the trailing '/' so names can be appended directly. With no slash at all, the folder
    // becomes empty.
    m_strFilePath = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
}

ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    if (!fileName)
        return nullptr;
    // Runs before the read, so the folder reflects this file even when the load then fails.
    setFilePathOf(fileName);
    FileData data;
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    data.bytes = LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "r", &data.size);
    // A first byte of zero is treated the same as an empty file.
    if (!data.bytes || data.size == 0 || data.bytes[0] == 0) {
        std::printf("read json file[%s] error!\n", fileName);
        std::fflush(stdout);
        return nullptr;
    }
    rapidjson::Document document;
    if (!parseStudioJson(document, reinterpret_cast<const char*>(data.bytes), data.size))
        return nullptr;
    const char* version = DictionaryHelper::shareHelper()->getStringValue_json(document, "version");
    std::unique_ptr<WidgetPropertiesReader, ReleaseObject> reader;
    if (version && getVersionInteger(version) > 249)
        reader.reset(new WidgetPropertiesReader0300());
    else
        reader.reset(new WidgetPropertiesReader0250());
    // The path is copied: a widget's reader may not change it, but the property reader keeps its own.
    const std::string filePath = m_strFilePath;
    // The reader is released when this returns. The widget it built is the result.
    return reader->createWidget(document, filePath.c_str(), fileName);
}

ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    if (!fileName)
        return nullptr;
    setFilePathOf(fileName);
    FileData data;
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    data.bytes = LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &data.size);
    if (!data.bytes || data.size == 0)
        return nullptr;
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(data.bytes, data.size))
        return nullptr;
    const stExpStudioNode* root = loader.GetRootNode();
    const int rootType = root->GetType(&loader);
    // Only root types 3 and 4 are accepted; any other container is rejected.
    if (rootType != 3 && rootType != 4)
        return nullptr;
    const char* version = nullptr;
    // The first attribute named "version" wins; later ones are ignored.
    readers::forEachAttribute(&loader, root, [&](const stExpStudioNode*, const char* name, const char* value) {
        if (!version && readers::is(name, "version"))
            version = value;
    });
    // Binary exports have no early reader. A missing version gives 0 and is rejected here.
    if (getVersionInteger(version) <= 249)
        return nullptr;
    std::unique_ptr<WidgetPropertiesReader, ReleaseObject> reader(new WidgetPropertiesReader0300());
    return reader->createWidgetFromBinary(&loader, root, fileName);
}

} // namespace lark::extension
