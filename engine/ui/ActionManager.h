#pragma once
// The registry of UI editor animations: for every export read, the list of its animations, kept
// under the export's bare file name, played by file name and animation name.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>

namespace lark {
class LKDictionary;
}

namespace lark::extension {

class ActionObject;
class StudioLoader;
struct stExpStudioNode;

class ActionManager : public LKObject {
public:
    ActionManager();
    ~ActionManager() override;

    // The shared manager, made on the first call.
    static ActionManager* shareManager();
    // Deletes the shared manager; the next shareManager makes a new, empty one.
    static void purge();

    // Stores the animations of an export's "animation" value under the part of the path after its
    // last '/', replacing what that file name held.
    void initWithDictionary(const char* jsonName, const rapidjson::Value& animation, LKObject* root);
    void initWithBinary(
        const char* fileName, LKObject* root, StudioLoader* loader, const stExpStudioNode* animation);

    // The first animation of that name stored under that very file name (no folders); null when none.
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    // getActionByName, and play on what it finds.
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    void releaseActions();

private:
    void storeActions(const char* filePath, LKObject* actions);

    LKDictionary* m_pActionDic;
};

} // namespace lark::extension
