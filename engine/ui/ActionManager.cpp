/*
 * Keeps one dictionary from bare file name to an array of ActionObjects, retained from
 * construction to destruction. Both init methods read an animation value, either JSON or binary,
 * build one autoreleased ActionObject per list element, and hand the array to storeActions, which
 * sets it under the file's key and replaces what that key held. Lookups go by that key and scan
 * the array in order. shareManager creates the shared instance on first use, and purge releases
 * it.
 */
#include "ui/ActionManager.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "studio/DictionaryHelper.h"
#include "ui/ActionObject.h"
#include "ui/ReaderSupport.h"

#include <cstring>
#include <rapidjson/document.h>

namespace lark::extension {

namespace {

ActionManager* s_sharedActionManager = nullptr;

// The key of a file: its name after the last '/'.
const char* bareFileName(const char* path)
{
    // Example: "ui/menus/main.json" gives "main.json", and a path without '/' is its own key;
    // backslashes are not split.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

ActionManager::ActionManager()
    : m_pActionDic(LKDictionary::create())
{
    m_pActionDic->retain();
}

ActionManager::~ActionManager()
{
    m_pActionDic->release();
}

ActionManager* ActionManager::shareManager()
{
    if (!s_sharedActionManager)
        s_sharedActionManager = new ActionManager();
    return s_sharedActionManager;
}

void ActionManager::purge()
{
    // The pointer is cleared before the release, so a later shareManager makes a new manager.
    ActionManager* manager = s_sharedActionManager;
    s_sharedActionManager = nullptr;
    if (manager)
        manager->release();
}

void ActionManager::storeActions(const char* filePath, LKObject* actions)
{
    // A null path stores nothing, and the caller's array is not kept.
    if (filePath)
        m_pActionDic->setObject(actions, bareFileName(filePath));
}

void ActionManager::initWithDictionary(
    const char* jsonName, const rapidjson::Value& animation, LKObject* root)
{
    DictionaryHelper* json = DictionaryHelper::shareHelper();
    LKArray* actions = LKArray::create();
    const int count = json->getArrayCount_json(animation, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithDictionary(json->getSubDictionary_json(animation, "actionlist", i), root);
        actions->addObject(action);
    }
    // An export with no list still stores an empty array, replacing that file's earlier
    // animations.
    storeActions(jsonName, actions);
}

void ActionManager::initWithBinary(
    const char* fileName, LKObject* root, StudioLoader* loader, const stExpStudioNode* animation)
{
    LKArray* actions = LKArray::create();
    const stExpStudioNode* list = nullptr;
    if (animation)
        readers::forEachAttribute(
            loader, animation, [&](const stExpStudioNode* child, const char* name, const char*) {
                // Only the first "actionlist" member is used; later ones are ignored.
                if (!list && readers::is(name, "actionlist"))
                    list = child;
            });
    if (list)
        readers::forEachAttribute(loader, list, [&](const stExpStudioNode* child, const char*, const char*) {
            auto* action = new ActionObject();
            action->autorelease();
            action->initWithBinary(loader, child, root);
            actions->addObject(action);
        });
    storeActions(fileName, actions);
}

ActionObject* ActionManager::getActionByName(const char* jsonName, const char* actionName)
{
    if (!jsonName || !actionName)
        return nullptr;
    // The key must be the bare file name, and the cast skips any stored value that is not an
    // array.
    auto* actions = dynamic_cast<LKArray*>(m_pActionDic->objectForKey(jsonName));
    if (!actions)
        return nullptr;
    for (unsigned int i = 0; i < actions->count(); ++i) {
        auto* action = static_cast<ActionObject*>(actions->objectAtIndex(i));
        // Names are compared exactly, and the first match wins.
        if (std::strcmp(action->getName(), actionName) == 0)
            return action;
    }
    return nullptr;
}

ActionObject* ActionManager::playActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action)
        action->play();
    return action;
}

void ActionManager::releaseActions()
{
    // Drops every stored list, but the manager stays usable for later loads.
    m_pActionDic->removeAllObjects();
}

} // namespace lark::extension
