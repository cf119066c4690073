#pragma once
// The scene-graph element every visible object derives from: a transform, ordered children, a
// lifecycle in the running scene, actions and timers, colour and opacity, components, script
// listeners and the node side of touch handling.

#include "base/LKAffineTransform.h"
#include "base/LKGeometry.h"
#include "base/LKTypes.h"
#include "scene/LKScriptSupport.h"
#include "scene/LKTouchDelegateProtocol.h"

namespace lark {

class LKAction;
class LKActionManager;
class LKArray;
class LKCamera;
class LKComponent;
class LKComponentContainer;
class LKEvent;
class LKGLProgram;
class LKGridBase;
class LKScene;
class LKScheduler;
class LKSet;
class LKTouch;

enum {
    kLKNodeTagInvalid = -1,
};

enum {
    kLKTouchesAllAtOnce = 0,
    kLKTouchesOneByOne = 1,
};

// Phases of a script touch event.
enum {
    kLKTouchPhaseCapture = 0,
    kLKTouchPhaseTarget = 1,
};

// Touch event codes handed to the scripts.
enum {
    kLKTouchEventBegan = 0,
    kLKTouchEventMoved = 1,
    kLKTouchEventEnded = 2,
    kLKTouchEventCancelled = 3,
    kLKTouchEventAdded = 4,
    kLKTouchEventRemoved = 5,
};

class LKNode : public LKScriptEventDispatcher, public LKTouchDelegate {
public:
    // Drawing counter: each visit takes the next number; the scene's visit starts it again at 0.
    static int g_drawOrder;

    LKNode();
    ~LKNode() override;

    static LKNode* create();

    // Runs the node's script enter-frame listeners, then its components.
    void update(float delta) override;

    virtual bool init();

    virtual void setZOrder(int zOrder);
    // Stores the z-order only; the parent's order is left alone.
    virtual void _setZOrder(int z);
    virtual int getZOrder();
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();

    virtual void setScaleX(float scaleX);
    virtual float getScaleX();
    virtual void setScaleY(float scaleY);
    virtual float getScaleY();
    virtual void setScale(float scale);
    virtual float getScale();
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const LKPoint& position);
    virtual const LKPoint& getPosition();
    virtual void setPosition(float x, float y);
    // Null pointers are skipped.
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();

    virtual void setSkewX(float skewX);
    virtual float getSkewX();
    virtual void setSkewY(float skewY);
    virtual float getSkewY();

    virtual void setAnchorPoint(const LKPoint& anchorPoint);
    virtual const LKPoint& getAnchorPoint();
    virtual const LKPoint& getAnchorPointInPoints();
    virtual void setContentSize(const LKSize& contentSize);
    virtual const LKSize& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible();

    // Degrees, clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation();
    virtual void setRotationX(float rotationX);
    virtual float getRotationX();
    virtual void setRotationY(float rotationY);
    virtual float getRotationY();

    virtual void setOrderOfArrival(unsigned int orderOfArrival);
    virtual unsigned int getOrderOfArrival();
    virtual void setGLServerState(lkGLServerState glServerState);
    virtual lkGLServerState getGLServerState();
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // A null child, this node itself, one of its ancestors or a child that already has a parent
    // is refused.
    virtual void addChild(LKNode* child);
    virtual void addChild(LKNode* child, int zOrder);
    virtual void addChild(LKNode* child, int zOrder, int tag);
    virtual LKNode* getChildByTag(int tag);
    // Null until the first child is added.
    virtual LKArray* getChildren();
    virtual unsigned int getChildrenCount() const;
    virtual void setParent(LKNode* parent);
    virtual LKNode* getParent();
    virtual void removeSelf();
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // A null child or one that is not a child of this node is ignored.
    virtual void removeChild(LKNode* child);
    virtual void removeChild(LKNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // The new order takes effect at the next sortAllChildren.
    virtual void reorderChild(LKNode* child, int zOrder);
    // By z-order, then by order of arrival; only after a change.
    virtual void sortAllChildren();

    virtual LKGridBase* getGrid();
    virtual void setGrid(LKGridBase* grid);
    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual void* getUserData();
    virtual void setUserData(void* userData);
    virtual LKObject* getUserObject();
    virtual void setUserObject(LKObject* userObject);
    virtual LKGLProgram* getShaderProgram();
    virtual void setShaderProgram(LKGLProgram* shaderProgram);
    // Made on first use.
    virtual LKCamera* getCamera();
    virtual bool isRunning();

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Ends the node's actions, timers and updates, and those of its subtree, for good.
    virtual void cleanup();

    // Draws the node alone; the base node draws nothing.
    virtual void draw();
    // Draws the subtree: children with negative z-order, the node, then the others.
    virtual void visit();

    // The content rectangle in the parent's space.
    virtual LKRect boundingBox();
    // In world space: the node's content and its visible descendants', unless a box was set.
    virtual LKRect getCascadeBoundingBox();
    virtual void setCascadeBoundingBox(const LKRect& boundingBox);
    virtual void resetCascadeBoundingBox();

    virtual void setActionManager(LKActionManager* actionManager);
    virtual LKActionManager* getActionManager();
    virtual void setScheduler(LKScheduler* scheduler);
    virtual LKScheduler* getScheduler();

    // Numbers the subtree in drawing order without drawing it.
    virtual void updateTransform();
    virtual LKAffineTransform nodeToParentTransform();
    virtual LKAffineTransform parentToNodeTransform();
    virtual LKAffineTransform nodeToWorldTransform();
    virtual LKAffineTransform worldToNodeTransform();

    virtual bool addComponent(LKComponent* component);
    virtual bool removeComponent(const char* name);
    virtual bool removeComponent(LKComponent* component);
    virtual void removeAllComponents();

    virtual void setColor(const lkColor3B& color);
    virtual const lkColor3B& getColor();
    virtual const lkColor3B& getDisplayedColor();
    virtual unsigned char getDisplayedOpacity();
    virtual unsigned char getOpacity();
    virtual void setOpacity(unsigned char opacity);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB();
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void updateDisplayedColor(const lkColor3B& parentColor);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual void updateDisplayedOpacity(unsigned char parentOpacity);

    // The scene at the root of the running tree holding this node, or null.
    virtual LKScene* getScene();
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();
    virtual bool isTouchCaptureEnabled();
    virtual void setTouchCaptureEnabled(bool value);
    virtual bool isTouchSwallowEnabled();
    virtual void setTouchSwallowEnabled(bool value);

    // Capture phase, from the outermost ancestor down to the target; a false answer to began or
    // moved stops the target from receiving the touch.
    virtual bool lkTouchCaptureBegan(LKTouch* touch, LKNode* target);
    virtual bool lkTouchCaptureMoved(LKTouch* touch, LKNode* target);
    virtual void lkTouchCaptureEnded(LKTouch* touch, LKNode* target);
    virtual void lkTouchCaptureCancelled(LKTouch* touch, LKNode* target);
    virtual void lkTouchesCaptureBegan(LKSet* touches, LKNode* target);
    virtual void lkTouchesCaptureMoved(LKSet* touches, LKNode* target);
    virtual void lkTouchesCaptureEnded(LKSet* touches, LKNode* target);
    virtual void lkTouchesCaptureCancelled(LKSet* touches, LKNode* target);
    virtual void lkTouchesCaptureAdded(LKSet* touches, LKNode* target);
    virtual void lkTouchesCaptureRemoved(LKSet* touches, LKNode* target);

    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool value);
    virtual void setTouchMode(int mode);
    virtual int getTouchMode();

    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;
    void lkTouchesBegan(LKSet* touches, LKEvent* event) override;
    void lkTouchesMoved(LKSet* touches, LKEvent* event) override;
    void lkTouchesEnded(LKSet* touches, LKEvent* event) override;
    void lkTouchesCancelled(LKSet* touches, LKEvent* event) override;
    virtual void lkTouchesAdded(LKSet* touches, LKEvent* event);
    virtual void lkTouchesRemoved(LKSet* touches, LKEvent* event);

    virtual int executeScriptTouchHandler(int eventType, LKTouch* touch, int phase);
    virtual int executeScriptTouchHandler(int eventType, LKSet* touches, int phase);

    // Timers and updates, registered paused while the node is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // Actions, added paused while the node is not running. runAction returns its argument.
    LKAction* runAction(LKAction* action);
    void stopAllActions();
    void stopAction(LKAction* action);
    void stopActionByTag(int tag);
    LKAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    LKComponent* getComponent(const char* name) const;

    // Applies this node's transform (and camera) to the current modelview matrix.
    void transform();
    // Applies the ancestors' transforms, outermost first, without this node's own.
    void transformAncestors();
    // Joins the next rebuild of the node-to-parent transform only.
    void setAdditionalTransform(const LKAffineTransform& additionalTransform);

    LKPoint convertToNodeSpace(const LKPoint& worldPoint);
    LKPoint convertToWorldSpace(const LKPoint& nodePoint);
    LKPoint convertToNodeSpaceAR(const LKPoint& worldPoint);
    LKPoint convertToWorldSpaceAR(const LKPoint& nodePoint);
    LKPoint convertTouchToNodeSpace(LKTouch* touch);
    LKPoint convertTouchToNodeSpaceAR(LKTouch* touch);

    // The touch and event of the last one-touch target callback; not owned.
    LKTouch* getCurrentTouch() { return m_pCurrentTouch; }
    LKEvent* getCurrentEvent() { return m_pCurrentEvent; }

    // The number this node took in the last drawing pass; touches go to later numbers first.
    int getDrawOrder() const { return m_drawOrder; }

protected:
    void sendNodeEvent(int event);
    void detachChild(LKNode* child, bool cleanup);
    bool isAncestorOrSelf(const LKNode* node) const;
    // A visit's frame around step: the draw order, the matrix, an active grid (passed on, else null).
    void visitFrame(void (*step)(LKNode& node, LKGridBase* grid));

    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    LKPoint m_obPosition;
    float m_fSkewX;
    float m_fSkewY;
    LKPoint m_obAnchorPointInPoints;
    LKPoint m_obAnchorPoint;
    LKSize m_obContentSize;
    LKRect m_cascadeBoundingBox;
    LKAffineTransform m_sAdditionalTransform;
    LKAffineTransform m_sTransform;
    LKAffineTransform m_sInverse;

    LKCamera* m_pCamera;
    // Retained.
    LKGridBase* m_pGrid;

    int m_nZOrder;
    LKArray* m_pChildren;
    LKNode* m_pParent;
    int m_nTag;
    void* m_pUserData;
    LKObject* m_pUserObject;
    // Kept without a reference.
    LKGLProgram* m_pShaderProgram;
    lkGLServerState m_eGLServerState;
    unsigned int m_uOrderOfArrival;

    LKScheduler* m_pScheduler;
    LKActionManager* m_pActionManager;

    bool m_bRunning;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bAdditionalTransformDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    // Set while a parent takes this node out, so that its exit scripts cannot take it out twice.
    bool m_bBeingRemoved;

    LKComponentContainer* m_pComponentContainer;

    unsigned char m_displayedOpacity;
    unsigned char m_realOpacity;
    bool m_bOpacityModifyRGB;
    lkColor3B m_displayedColor;
    lkColor3B m_realColor;
    bool m_cascadeColorEnabled;
    bool m_cascadeOpacityEnabled;

    int m_drawOrder;

    bool m_bTouchCaptureEnabled;
    bool m_bTouchSwallowEnabled;
    bool m_bTouchEnabled;
    int m_nTouchMode;
    LKTouch* m_pCurrentTouch;
    LKEvent* m_pCurrentEvent;
};

} // namespace lark
