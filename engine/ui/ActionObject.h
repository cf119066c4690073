#pragma once
// One named animation of a UI editor export: an action node per animated widget, a unit time
// (seconds per editor frame) and a loop flag. Playing poses every widget at time 0, starts every
// node's action and checks each frame whether all are done, to restart a looping animation.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>
#include <string>

namespace lark {
class LKArray;
class LKScheduler;
} // namespace lark

namespace lark::extension {

class ActionNode;
class StudioLoader;
struct stExpStudioNode;

class ActionObject : public LKObject {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name);
    const char* getName() const { return m_name.c_str(); }
    void setLoop(bool loop) { m_loop = loop; }
    bool getLoop() const { return m_loop; }
    // Gives every node the unit time, which rebuilds its tracks.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_fUnitTime; }
    // Stores the time only; the widgets are not posed.
    void setCurrentTime(float time) { m_currentTime = time; }
    float getCurrentTime() const { return m_currentTime; }
    // True from play until stop, pause or the completion check finding a non-looping animation done.
    bool isPlaying() const { return m_playing; }

    // Null is ignored; the node takes this animation's unit time.
    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    LKArray* getActionNodeList() const { return m_actionNodeList; }

    void initWithDictionary(const rapidjson::Value& value, LKObject* root);
    void initWithBinary(StudioLoader* loader, const stExpStudioNode* node, LKObject* root);

    // Starts from time 0 (stopping first) and schedules the completion check.
    void play();
    // Stops the widgets where they are and the completion check; play starts again from time 0.
    void pause();
    void stop();
    // Poses every widget at time t.
    void updateToFrameByTime(float time);
    // The completion check: when every node is done, a looping animation starts again.
    void simulationActionUpdate(float dt);

private:
    // Stops every node, poses the widgets at time 0 and starts every node again.
    void restartNodes();

    LKArray* m_actionNodeList;
    std::string m_name;
    bool m_loop;
    bool m_bPause;
    bool m_playing;
    float m_fUnitTime;
    float m_currentTime;
    LKScheduler* m_pScheduler;
};

} // namespace lark::extension
