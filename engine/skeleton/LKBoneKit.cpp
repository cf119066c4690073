/*
 * Builds the node from an armature made by the shared manager's factory, optionally loading
 * skeleton and atlas files first, and forwards node calls to that armature and its display node.
 * Each scheduled update advances the armature's time. Listeners registered on the armature route
 * its events through one bridge, which looks up the Lua handler stored for the event's type and
 * calls it with the event. The node owns the armature and deletes it when destroyed, after
 * detaching the armature's listeners, each of which captures this node.
 */
#include "skeleton/LKBoneKit.h"

#include "base/LKArray.h"
#include "base/LKString.h"
#include "platform/LKCommon.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/LKDBManager.h"

#include <stdexcept>

namespace boneKit {

namespace {

// A file that fails to load leaves the factory as it was: the build that follows gives null.
void loadQuietly(const std::string& skeletonFile, const std::string& textureFile, const std::string& skeletonName,
    const std::string& textureName)
{
    try {
        LKDBManager::getInstance()->loadData(skeletonFile, textureFile, skeletonName, textureName);
    } catch (const std::exception& e) {
        lark::LKLog("skeleton data not loaded: %s", e.what());
    }
}

} // namespace

LKBoneKit* LKBoneKit::create(Armature* armature)
{
    if (!armature)
        return nullptr;
    auto* node = new LKBoneKit();
    if (node->initWithArmature(armature)) {
        node->autorelease();
        return node;
    }
    // The armature goes back to the caller: clearing it keeps the destructor from deleting it, and
    // createByName then deletes it itself.
    node->m_armature = nullptr;
    delete node;
    return nullptr;
}

bool LKBoneKit::initWithArmature(Armature* armature)
{
    if (!init())
        return false;
    m_armature = armature;
    // Updates of a node outside a running scene are paused; the first entry starts them, so that
    // the scheduler holds no node that never enters a scene (it would never be freed).
    m_updateOnEnter = true;
    // Only displays wrapped as LKDBNode give a node; otherwise the node gets no child, and the
    // colour and opacity calls below do nothing.
    if (lark::LKNode* display = getDisplayNode())
        addChild(display);
    return true;
}

LKBoneKit* LKBoneKit::createByName(const std::string& armatureName, const std::string& animationName,
    const std::string& skeletonName, const std::string& textureAtlasName, const std::string& skinName)
{
    Armature* armature = LKDBManager::getInstance()->getFactory()->buildArmature(
        armatureName, animationName, skeletonName, textureAtlasName, skinName);
    // create takes the armature only on success; when it returns null, the armature is freed here
    // (delete ignores a null one).
    LKBoneKit* node = create(armature);
    if (!node)
        delete armature;
    return node;
}

LKBoneKit* LKBoneKit::createByDir(const std::string& dir, const std::string& armatureName,
    const std::string& animationName, const std::string& skeletonName, const std::string& textureAtlasName,
    const std::string& skinName)
{
    std::string skeletonPath;
    std::string texturePath;
    // The two paths are filled from the directory's description; the load after it runs even when
    // they stay empty, and its failures are only logged.
    LKDBManager::parseXMLByDir(dir, skeletonPath, texturePath);
    loadQuietly(skeletonPath, texturePath, skeletonName, textureAtlasName);
    return createByName(armatureName, animationName, skeletonName, textureAtlasName, skinName);
}

LKBoneKit* LKBoneKit::createByFiles(const std::string& skeletonFile, const std::string& textureFile,
    const std::string& armatureName, const std::string& animationName, const std::string& skeletonName,
    const std::string& textureAtlasName, const std::string& skinName)
{
    loadQuietly(skeletonFile, textureFile, skeletonName, textureAtlasName);
    return createByName(armatureName, animationName, skeletonName, textureAtlasName, skinName);
}

LKBoneKit::~LKBoneKit()
{
    // Listeners are dropped before the armature is deleted because each one captures this node.
    if (m_armature)
        m_armature->removeAllEventListener();
    m_scriptHandlers.clear();
    delete m_armature;
}

void LKBoneKit::update(float dt)
{
    if (!m_armature)
        return;
    // A Lua handler may let go of this node while its events are delivered.
    retain();
    m_armature->advanceTime(dt);
    // autorelease rather than release keeps the node alive until the pool drains, even if a
    // handler dropped every other reference.
    autorelease();
}

void LKBoneKit::onEnter()
{
    lark::LKNode::onEnter();
    if (m_updateOnEnter) {
        m_updateOnEnter = false;
        scheduleUpdate();
    }
}

void LKBoneKit::onExit()
{
    unscheduleAllSelectors();
    lark::LKNode::onExit();
}

lark::LKNode* LKBoneKit::getDisplayNode()
{
    auto* wrapper = m_armature ? dynamic_cast<LKDBNode*>(m_armature->getDisplay()) : nullptr;
    return wrapper ? wrapper->getNode() : nullptr;
}

Animation* LKBoneKit::getAnimation()
{
    return m_armature ? m_armature->getAnimation() : nullptr;
}

AnimationState* LKBoneKit::gotoAndPlay(const std::string& animationName, float fadeInTime, float duration, float loop,
    unsigned layer, const std::string& group, const std::string& fadeOutMode, bool displayControl, bool pauseFadeOut,
    bool pauseFadeIn)
{
    Animation* animation = getAnimation();
    return animation ? animation->gotoAndPlay(animationName, fadeInTime, duration, loop, layer, group, fadeOutMode,
                           displayControl, pauseFadeOut, pauseFadeIn)
                     : nullptr;
}

void LKBoneKit::setBoneTexture(const char* boneName, const char* textureName, const char* textureAtlasName)
{
    if (!m_armature)
        return;
    // Null C strings become empty names here and in the texture lookup below; a bone without a
    // slot is left as it is.
    Bone* bone = m_armature->getBone(boneName ? boneName : "");
    if (!bone || !bone->slot)
        return;
    Object* display = LKDBManager::getInstance()->getFactory()->getTextureDisplay(
        textureName ? textureName : "", textureAtlasName ? textureAtlasName : "", NaN, NaN);
    // Whatever the factory returns, null included, becomes the bone's display.
    bone->setDisplay(display);
}

lark::LKArray* LKBoneKit::getAnimationList()
{
    lark::LKArray* list = lark::LKArray::create();
    if (Animation* animation = getAnimation())
        for (const std::string& name : animation->getAnimationList())
            list->addObject(lark::LKString::create(name));
    return list;
}

void LKBoneKit::setColor(const lark::lkColor3B& color)
{
    if (lark::LKNode* display = getDisplayNode()) {
        // Cascading is turned on so the colour also reaches the nodes under the display node.
        display->setCascadeColorEnabled(true);
        display->setColor(color);
    }
}

const lark::lkColor3B& LKBoneKit::getColor()
{
    lark::LKNode* display = getDisplayNode();
    return display ? display->getColor() : lark::LKNode::getColor();
}

void LKBoneKit::setOpacity(unsigned char opacity)
{
    if (lark::LKNode* display = getDisplayNode()) {
        display->setOpacity(opacity);
        // Opacity is always applied to RGB as well, overriding an earlier
        // setOpacityModifyRGB(false).
        display->setOpacityModifyRGB(true);
    }
}

void LKBoneKit::setOpacityModifyRGB(bool value)
{
    if (lark::LKNode* display = getDisplayNode())
        display->setOpacityModifyRGB(value);
}

bool LKBoneKit::isOpacityModifyRGB()
{
    lark::LKNode* display = getDisplayNode();
    return display ? display->isOpacityModifyRGB() : false;
}

void LKBoneKit::registerScriptHandler(int handler, const std::string& type)
{
    lark::LKLog("%s %d %s", "registerScriptHandler", handler, type.c_str());
    // Dropping the old registration first keeps one handler per type; with no armature the type
    // simply ends up unregistered.
    unregisterScriptHandler(type);
    if (!m_armature)
        return;
    m_armature->addEventListener(
        type, [this](Event* event) { larkEventBridge(event); }, "db_script_" + std::to_string(handler));
    m_scriptHandlers[type] = handler;
}

void LKBoneKit::unregisterScriptHandler(const std::string& type)
{
    if (m_armature)
        m_armature->removeEventListener(type);
    m_scriptHandlers.erase(type);
}

void LKBoneKit::unregisterAllScriptHandler()
{
    m_scriptHandlers.clear();
    if (m_armature)
        m_armature->removeAllEventListener();
}

bool LKBoneKit::hasScriptHandler(const std::string& type) const
{
    // True only when both the stored id and the armature's listener for the type exist.
    return m_scriptHandlers.count(type) && m_armature && m_armature->hasEventListener(type);
}

int LKBoneKit::getScriptHandler(const std::string& type) const
{
    auto found = m_scriptHandlers.find(type);
    // 0 stands for no handler, and the bridge skips it.
    return found == m_scriptHandlers.end() ? 0 : found->second;
}

void LKBoneKit::larkEventBridge(Event* event)
{
    const int handler = getScriptHandler(event->getType());
    lark::LKScriptEngineProtocol* engine = lark::LKScriptEngineManager::sharedManager()->getScriptEngine();
    // Events reach handlers only under a Lua engine; under any other script type they are dropped.
    if (handler == 0 || !engine || engine->getScriptType() != lark::kScriptTypeLua)
        return;
    lark::LKLuaStack* stack = static_cast<lark::LKLuaEngine*>(engine)->getLuaStack();
    // The event is the handler's single argument, pushed with the type name Event; the stack is
    // cleaned after the call.
    stack->pushLKObject(event, "Event");
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

} // namespace boneKit
