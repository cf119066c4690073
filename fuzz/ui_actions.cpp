// UI editor animations: the bytes read as an export's "animation" in JSON and as a binary container
// into the action manager over a fixed widget tree in a running scene, then every animation played
// for a few frames and posed at a few times.

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "ui/ActionManager.h"
#include "ui/ActionObject.h"
#include "ui/Layout.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

// Widgets with action tags 0 to 15 under a root of tag 100, in a scene that runs.
ui::Layout* widgetTree()
{
    // The scene is retained and entered so the tree counts as running. It is never released and
    // lives for the whole process.
    LKScene* scene = LKScene::create();
    scene->retain();
    scene->onEnter();
    ui::Layout* root = ui::Layout::create();
    root->setActionTag(100);
    for (int tag = 0; tag < 16; ++tag) {
        ui::Layout* child = ui::Layout::create();
        child->setActionTag(tag);
        (tag < 8 ? root : static_cast<ui::Widget*>(root->getChildren()->objectAtIndex(tag - 8)))
            ->addChild(child);
    }
    scene->addChild(root);
    return root;
}

// Actions with names that give no result are skipped.
void playEverything(const char* fileName, const std::vector<std::string>& names)
{
    ActionManager* manager = ActionManager::shareManager();
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    for (const std::string& name : names) {
        ActionObject* action = manager->getActionByName(fileName, name.c_str());
        if (!action)
            continue;
        action->play();
        // The scheduler runs four times at 0.25 s, one second of play. The action is then posed
        // before its start, inside its range and far past its end.
        for (int frame = 0; frame < 4; ++frame)
            scheduler->update(0.25f);
        for (float time : { -1.0f, 0.0f, 0.35f, 1.0f, 1e9f })
            action->updateToFrameByTime(time);
        // A second, shorter play at a unit time of 0.05 is run for one update, then stopped.
        action->setUnitTime(0.05f);
        action->play();
        scheduler->update(0.25f);
        action->stop();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The tree is built once per process. The pool pushed here is never popped, and the extra
    // retain keeps the root alive across runs.
    static ui::Layout* root = [] {
        LKPoolManager::sharedPoolManager()->push();
        ui::Layout* tree = widgetTree();
        tree->retain();
        return tree;
    }();
    // This pool holds everything autoreleased during the run and is popped at the end.
    LKPoolManager::sharedPoolManager()->push();

    rapidjson::Document document;
    if (parseStudioJson(document, reinterpret_cast<const char*>(data), size)) {
        // The "animation" member is used when the document is an object that has one; otherwise
        // the whole document is used.
        const rapidjson::Value& animation
            = document.IsObject() && document.HasMember("animation") ? document["animation"] : document;
        ActionManager::shareManager()->initWithDictionary("fuzz.json", animation, root);
        std::vector<std::string> names;
        DictionaryHelper* json = DictionaryHelper::shareHelper();
        // At most 8 names are collected from actionlist; records without a name are skipped.
        for (int i = 0; i < json->getArrayCount_json(animation, "actionlist") && i < 8; ++i)
            if (const char* name
                = json->getStringValue_json(json->getSubDictionary_json(animation, "actionlist", i), "name"))
                names.push_back(name);
        playEverything("fuzz.json", names);
    }

    StudioLoader loader;
    if (loader.ReadStudioBinBuff(data, size)) {
        const stExpStudioNode* top = loader.GetRootNode();
        const stExpStudioNode* children = top->GetChildArray(&loader);
        const stExpStudioNode* animation = top;
        // The last child named "animation" wins; with none, the top node itself is used.
        for (int i = 0; i < top->GetChildCount(); ++i)
            if (std::strcmp(children[i].GetName(&loader), "animation") == 0)
                animation = &children[i];
        ActionManager::shareManager()->initWithBinary("fuzz.csb", root, &loader, animation);
        // The names the records give, as the manager reads them.
        std::vector<std::string> names;
        const stExpStudioNode* lists = animation->GetChildArray(&loader);
        for (int i = 0; i < animation->GetChildCount(); ++i) {
            if (std::strcmp(lists[i].GetName(&loader), "actionlist") != 0)
                continue;
            const stExpStudioNode* records = lists[i].GetChildArray(&loader);
            for (int r = 0; r < lists[i].GetChildCount() && r < 8; ++r) {
                const stExpStudioNode* fields = records[r].GetChildArray(&loader);
                for (int f = 0; f < records[r].GetChildCount(); ++f)
                    if (std::strcmp(fields[f].GetName(&loader), "name") == 0)
                        names.push_back(fields[f].GetValue(&loader));
            }
            // Only the first actionlist child is read.
            break;
        }
        playEverything("fuzz.csb", names);
    }

    // Schedules left behind by the played actions are cleared before the manager is purged, so
    // each run starts idle.
    LKDirector::sharedDirector()->getScheduler()->unscheduleAllWithMinPriority(-1000);
    ActionManager::purge();
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
