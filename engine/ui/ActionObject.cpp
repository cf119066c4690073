/*
 * Groups the action nodes of one named animation and drives them together. The readers set the
 * name, loop flag and unit time before creating the nodes, so each node gets its tracks built once
 * it is bound. play stops everything, poses every widget at time 0 and starts every node. It then
 * schedules simulationActionUpdate with the director's scheduler, and that check either restarts a
 * looping animation or clears the playing flag once all nodes are done. Without a scheduler, the
 * nodes still play, but the check never runs.
 */
#include "ui/ActionObject.h"

#include "base/LKArray.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioNumbers.h"
#include "ui/ActionNode.h"
#include "ui/ReaderSupport.h"

#include <rapidjson/document.h>

namespace lark::extension {

namespace {

ActionNode* nodeAt(LKArray* nodes, unsigned int index)
{
    return static_cast<ActionNode*>(nodes->objectAtIndex(index));
}

} // namespace

ActionObject::ActionObject()
    : m_actionNodeList(LKArray::create())
    , m_loop(false)
    , m_bPause(false)
    , m_playing(false)
    , m_fUnitTime(0.1f)
    , m_currentTime(0)
    , m_pScheduler(LKDirector::sharedDirector()->getScheduler())
{
    m_actionNodeList->retain();
    // The scheduler may be null, and every later use checks for that.
    if (m_pScheduler)
        m_pScheduler->retain();
}

ActionObject::~ActionObject()
{
    m_actionNodeList->release();
    if (m_pScheduler)
        m_pScheduler->release();
}

void ActionObject::setName(const char* name)
{
    // A null name is stored as an empty string.
    m_name = name ? name : "";
}

void ActionObject::setUnitTime(float unitTime)
{
    m_fUnitTime = unitTime;
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->setUnitTime(unitTime);
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (!node)
        return;
    // There is no duplicate check, so adding the same node twice lists it twice.
    m_actionNodeList->addObject(node);
    node->setUnitTime(m_fUnitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (node)
        m_actionNodeList->removeObject(node);
}

void ActionObject::initWithDictionary(const rapidjson::Value& value, LKObject* root)
{
    DictionaryHelper* json = DictionaryHelper::shareHelper();
    setName(json->getStringValue_json(value, "name"));
    setLoop(json->getBooleanValue_json(value, "loop"));
    // The unit time is read before the nodes are created, so each node below gets it.
    setUnitTime(json->getFloatValue_json(value, "unittime"));
    const int count = json->getArrayCount_json(value, "actionnodelist");
    // Nodes are appended to the existing list, which is not cleared first.
    for (int i = 0; i < count; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(json->getSubDictionary_json(value, "actionnodelist", i), root);
        // setUnitTime comes after initWithDictionary because it builds the tracks, and that needs
        // the widget the init just bound.
        node->setUnitTime(m_fUnitTime);
        m_actionNodeList->addObject(node);
    }
}

void ActionObject::initWithBinary(StudioLoader* loader, const stExpStudioNode* node, LKObject* root)
{
    using readers::is;
    const stExpStudioNode* nodeList = nullptr;
    readers::forEachAttribute(
        loader, node, [&](const stExpStudioNode* child, const char* name, const char* value) {
            if (is(name, "name"))
                setName(value);
            else if (is(name, "loop"))
                setLoop(studioTextToInt(value) == 1);
            else if (is(name, "unittime"))
                setUnitTime(studioTextToFloat(value));
            else if (is(name, "actionnodelist"))
                nodeList = child;
        });
    // The node list is read after all attributes, so unittime applies to the nodes whatever order
    // it appears in.
    if (!nodeList)
        return;
    readers::forEachAttribute(loader, nodeList, [&](const stExpStudioNode* child, const char*, const char*) {
        auto* actionNode = new ActionNode();
        actionNode->autorelease();
        actionNode->initWithBinary(loader, child, root);
        actionNode->setUnitTime(m_fUnitTime);
        m_actionNodeList->addObject(actionNode);
    });
}

void ActionObject::restartNodes()
{
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->stopAction();
    // This also resets the stored current time to 0.
    updateToFrameByTime(0);
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->playAction();
}

void ActionObject::play()
{
    // Stopping first unschedules any earlier check, so the check is never scheduled twice.
    stop();
    restartNodes();
    if (m_pScheduler) {
        // A looping animation asks for the check to repeat forever with no delay.
        if (m_loop)
            m_pScheduler->scheduleSelector(
                schedule_selector(ActionObject::simulationActionUpdate), this, 0, kLKRepeatForever, 0, false);
        else
            m_pScheduler->scheduleSelector(
                schedule_selector(ActionObject::simulationActionUpdate), this, 0, false);
    }
    m_playing = true;
}

void ActionObject::pause()
{
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->stopAction();
    if (m_pScheduler)
        m_pScheduler->unscheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this);
    m_bPause = true;
    m_playing = false;
}

void ActionObject::stop()
{
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->stopAction();
    if (m_pScheduler)
        m_pScheduler->unscheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this);
    m_bPause = false;
    m_playing = false;
}

void ActionObject::updateToFrameByTime(float time)
{
    m_currentTime = time;
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        nodeAt(m_actionNodeList, i)->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float)
{
    // The first node still playing ends this check. An empty node list counts as done at once.
    for (unsigned int i = 0; i < m_actionNodeList->count(); ++i)
        if (!nodeAt(m_actionNodeList, i)->isActionDoneOnce())
            return;
    // A loop starts over from time 0 under the check already scheduled: a new timer would first
    // wait a frame, and an animation without frames restarts every frame.
    if (m_loop)
        restartNodes();
    else
        m_playing = false;
}

} // namespace lark::extension
