#pragma once
// The animation of one widget in a UI editor animation: the widget's key frames in one list per
// kind, one action that plays all tracks at once, and posing the widget at any time without
// playing. The widget is found by its action tag and held weakly: once it is destroyed the node
// plays and poses nothing.

#include "base/LKObject.h"
#include "base/LKWeakRef.h"

#include <rapidjson/fwd.h>

namespace lark {
class LKArray;
class LKNode;
class LKSequence;
class LKSpawn;
} // namespace lark

namespace lark::extension {

class ActionFrame;
class StudioLoader;
struct stExpStudioNode;

class ActionNode : public LKObject {
public:
    ActionNode();
    ~ActionNode() override;

    // Poses the widget at time t in seconds; true when a list had a frame at or after t that posed it
    // (as left by the last list with such a frame).
    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    // Reads the node's action tag and key frames, then binds the widget under root.
    virtual void initWithDictionary(const rapidjson::Value& value, LKObject* root);
    virtual void initWithBinary(StudioLoader* loader, const stExpStudioNode* node, LKObject* root);
    // True when the action has run to its end, or when there is none or no widget.
    virtual bool isActionDoneOnce();
    // The bound widget, or null.
    virtual LKNode* getActionNode();
    // Rebuilds the tracks from the frames; null, changing nothing, without a bound widget.
    virtual LKSpawn* refreshActionProperty();
    virtual void runAction();
    // Binds the widget with this node's action tag in the widget tree under root.
    virtual void initActionNodeFromRoot(LKObject* root);
    // Sets the widget once to the destination frame's action at the given fraction of duration.
    virtual void easingToFrame(
        float duration, float fraction, ActionFrame* sourceFrame, ActionFrame* destinationFrame);

    // Seconds per editor frame; rebuilds the tracks.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_fUnitTime; }
    void setActionTag(int tag) { m_actionTag = tag; }
    int getActionTag() const { return m_actionTag; }

    // The frames of one kind (0 move, 1 scale, 2 rotation, 3 tint, 4 fade) in the order read;
    // null for any other kind.
    LKArray* getFrameArray(int kind) const;
    // Appends a frame to the list of its kind.
    void addFrame(ActionFrame* frame);
    // 0 when there are no frames.
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;

private:
    // Seconds between two frame indexes; 0 for a span that is negative or not finite.
    float stepDuration(int fromIndex, int toIndex) const;
    void releaseActions();

    int m_currentFrameIndex;
    int m_destFrameIndex;
    float m_fUnitTime;
    int m_actionTag;
    LKWeakRef<LKNode> m_actionNode;
    LKSpawn* m_pActionSpawn;
    LKSequence* m_pAction;
    LKArray* m_FrameArray;
    int m_frameArrayNum;
};

} // namespace lark::extension
