#pragma once
// Builds widget trees from the UI editor's exports, JSON or binary container: finds and reads the
// file, picks a property reader by the export's version, and remembers per file the design size the
// export declares and the folder of the file read last.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <map>
#include <rapidjson/fwd.h>
#include <string>

namespace lark {
class LKDictionary;
}

namespace lark::ui {
class Widget;
}

namespace lark::extension {

typedef void (LKObject::*SEL_ParseEvent)(const std::string& className, LKObject* widget,
                                         const rapidjson::Value& customOptions);

class GUIReader : public LKObject {
public:
    typedef std::map<std::string, LKObject*> ParseObjectMap;
    typedef std::map<std::string, SEL_ParseEvent> ParseCallBackMap;

    GUIReader();
    ~GUIReader() override;

    static GUIReader* shareReader();
    // Deletes the shared reader; the next shareReader makes a new, empty one.
    static void purge();

    // The root widget (autoreleased), or null. "read json file[...] error!" goes to standard output
    // when the file is missing or empty.
    ui::Widget* widgetFromJsonFile(const char* fileName);
    // The root widget (autoreleased), or null for a missing file, a broken container or a version
    // before 0.2.5.0.
    ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for a text of six characters or fewer.
    int getVersionInteger(const char* version) const;

    // Keyed by the file name exactly as given to the widgetFrom... calls.
    void storeFileDesignSize(const char* fileName, const LKSize& size);
    // The zero size when nothing is stored under the name.
    LKSize getFileDesignSize(const char* fileName) const;

    // The folder, with its closing '/', of the file read last; empty at first.
    const std::string& getFilePath() const { return m_strFilePath; }
    // The node-tree reader reads its GUI parts against its own folder.
    void setFilePath(const std::string& path) { m_strFilePath = path; }

    ParseObjectMap getParseObjectMap() const { return _mapObject; }
    ParseCallBackMap getParseCallBackMap() const { return _mapParseSelector; }

private:
    void setFilePathOf(const char* fileName);

    std::string m_strFilePath;
    LKDictionary* _fileDesignSizes;
    ParseObjectMap _mapObject;
    ParseCallBackMap _mapParseSelector;
};

} // namespace lark::extension
