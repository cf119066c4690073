#pragma once
// Plays the timelines of one scene-builder document: puts animated properties on their first
// keyframes, builds one action chain per track, schedules the callback and sound channels and runs
// a completion step that tells a delegate and a Lua handler and starts the chained sequence.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKWeakRef.h"

#include <map>
#include <string>
#include <vector>

namespace lark {
class LKAction;
class LKActionInterval;
class LKArray;
class LKCallFunc;
class LKDictionary;
class LKNode;
} // namespace lark

namespace lark::extension {

class LKBKeyframe;
class LKBSequence;
class LKBSequenceProperty;

class LKBAnimationManagerDelegate {
public:
    virtual ~LKBAnimationManagerDelegate() {}
    virtual void sequenceNamedCompleted(const char* name) = 0;
};

class LKBAnimationManager : public LKObject {
public:
    LKBAnimationManager();
    ~LKBAnimationManager() override;
    // New empty containers; true.
    virtual bool init();

    LKArray* getSequences() const { return m_pSequences; }
    void setSequences(LKArray* sequences);
    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { m_nAutoPlaySequenceId = id; }
    // Null once the root is gone.
    LKNode* getRootNode() const { return m_rootNode.get(); }
    void setRootNode(LKNode* node);
    const LKSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const LKSize& size) { m_rootContainerSize = size; }
    LKBAnimationManagerDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(LKBAnimationManagerDelegate* delegate);
    const std::string& getDocumentControllerName() const { return m_sDocumentControllerName; }
    void setDocumentControllerName(const std::string& name) { m_sDocumentControllerName = name; }
    const char* getLastCompletedSequenceName() const { return m_sLastCompletedSequenceName.c_str(); }
    // Null while no sequence runs.
    const char* getRunningSequenceName() const;
    bool isJSControlled() const { return m_bJSControlled; }
    void setJSControlled(bool controlled) { m_bJSControlled = controlled; }
    LKObject* getOwner() const { return m_pOwner; }
    void setOwner(LKObject* owner) { m_pOwner = owner; }

    LKArray* getKeyframeCallbacks() const { return m_pKeyframeCallbacks; }
    LKArray* getDocumentOutletNames() const { return m_pDocumentOutletNames; }
    // New arrays of the listed nodes that are alive.
    LKArray* getDocumentOutletNodes() const;
    LKArray* getDocumentCallbackNames() const { return m_pDocumentCallbackNames; }
    LKArray* getDocumentCallbackNodes() const;
    LKArray* getDocumentCallbackControlEvents() const { return m_pDocumentCallbackControlEvents; }
    void addDocumentOutletName(std::string name);
    void addDocumentOutletNode(LKNode* node);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackNode(LKNode* node);
    void addDocumentCallbackControlEvents(unsigned int events);

    // Tracks of a node: sequence id -> (property name -> track).
    void addNode(LKNode* node, LKDictionary* sequences);
    void setBaseValue(LKObject* value, LKNode* node, const char* propertyName);
    LKObject* getBaseValue(LKNode* node, const char* propertyName);
    void moveAnimationsFromNode(LKNode* fromNode, LKNode* toNode);
    // The node's content size; without a node the root container size.
    const LKSize& getContainerSize(LKNode* node);
    int getSequenceId(const char* sequenceName);
    LKBSequence* getSequence(int sequenceId);
    // How many nodes have tracks or base values recorded.
    size_t getNodeCount() const { return m_nodes.size(); }

    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    void setAnimatedProperty(const char* propertyName, LKNode* node, LKObject* value, float tweenDuration);
    void setFirstFrame(LKNode* node, LKBSequenceProperty* track, float tweenDuration);
    void runAction(LKNode* node, LKBSequenceProperty* track, float tweenDuration);
    LKActionInterval* getAction(LKBKeyframe* previous, LKBKeyframe* keyframe, const char* propertyName, LKNode* node);
    LKActionInterval* getEaseAction(LKActionInterval* action, int easingType, float easingOpt);
    LKObject* actionForCallbackChannel(LKBSequenceProperty* channel);
    LKObject* actionForSoundChannel(LKBSequenceProperty* channel);
    void sequenceCompleted();
    // Stores the action, retained, under the key ("target:name") of a callback keyframe.
    void setCallFunc(LKCallFunc* callFunc, const std::string& key);
    void debug() {}

    // The Lua function called at every completion until cleared, replaced or the manager goes;
    // a replaced handler is given back to the script engine.
    void setAnimationCompletedCallback(int handler);
    int getAnimationCompletedCallback() const { return m_nLuaHandler; }
    void clearAnimationCompletedCallback();

private:
    // A node listed for scripts. The root is held weakly: it owns the manager (its user object), so
    // holding it too would keep both alive for ever. Any other node is retained.
    struct ListedNode {
        LKNode* retained = nullptr;
        LKWeakRef<LKNode> root;
        LKNode* get() const { return retained ? retained : root.get(); }
    };
    void listNode(std::vector<ListedNode>& list, LKNode* node);
    static LKArray* listedNodes(const std::vector<ListedNode>& list);
    static void releaseListed(std::vector<ListedNode>& list);
    // Holds the listed entries of the old root strongly and those of the new one weakly.
    void relistRoot(LKNode* oldRoot, LKNode* newRoot);

    struct NodeRecord {
        LKWeakRef<LKNode> node;
        LKDictionary* sequences = nullptr;
        LKDictionary* baseValues = nullptr;
    };
    void releaseContainers();
    NodeRecord* findRecord(LKNode* node);
    NodeRecord& recordFor(LKNode* node);
    LKPoint absolutePosition(LKNode* node, LKObject* value);
    LKSize parentSize(LKNode* node);

    LKArray* m_pSequences;
    // Keyed by the node's object id: node addresses cut to int keys would collide.
    std::map<unsigned int, NodeRecord> m_nodes;
    int m_nAutoPlaySequenceId;
    LKWeakRef<LKNode> m_rootNode;
    LKSize m_rootContainerSize;
    LKBAnimationManagerDelegate* m_pDelegate;
    LKBSequence* m_pRunningSequence;
    LKArray* m_pDocumentOutletNames;
    std::vector<ListedNode> m_documentOutletNodes;
    LKArray* m_pDocumentCallbackNames;
    std::vector<ListedNode> m_documentCallbackNodes;
    LKArray* m_pDocumentCallbackControlEvents;
    LKArray* m_pKeyframeCallbacks;
    LKDictionary* m_pKeyframeCallFuncs;
    std::string m_sDocumentControllerName;
    std::string m_sLastCompletedSequenceName;
    bool m_bJSControlled;
    LKObject* m_pOwner;
    int m_nLuaHandler;
};

} // namespace lark::extension
