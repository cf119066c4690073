#pragma once
// What the scene reader hands to a component's serialize: the component's entry as a JSON object,
// or as the member records of a binary container object.

#include <rapidjson/fwd.h>
#include <string>

namespace lark::extension {

class StudioLoader;
struct stExpStudioNode;

struct ComponentSerialData {
    // Null for binary input.
    const rapidjson::Value* _rData = nullptr;
    // The first member record of the component object; null for JSON input.
    const stExpStudioNode* _containerNode = nullptr;
    // Null for JSON input.
    StudioLoader* _containerLoader = nullptr;
    // How many member records follow _containerNode: positions at or past it are absent.
    int _memberCount = 0;
};

// The items of a component entry that the scene's components read. A text item that is absent, or
// empty in a container, is not "has".
struct ComponentEntry {
    bool binary = false;
    bool hasClassName = false;
    std::string className;
    bool hasName = false;
    std::string name;
    bool hasFileData = false;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plist;
    int resourceType = -1;
    int loop = 0;
    bool hasAction = false;
    std::string action;

    // False for a null record or one with neither source. fileDataPosition is the binary position of
    // the file data object (3 for attributes, 4 for audio and render components).
    bool read(const ComponentSerialData* data, int fileDataPosition);
};

} // namespace lark::extension
