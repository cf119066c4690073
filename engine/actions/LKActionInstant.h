#pragma once
// Actions that do their whole work in one moment: show, hide, toggle, remove, flip, place and the
// call-function actions through which scripts learn that an animation reached a point.
//
// Their targets are nodes; on any other target they do nothing.

#include "actions/LKAction.h"
#include "base/LKGeometry.h"
#include "base/TypeInfo.h"

namespace lark {

class LKNode;

class LKActionInstant : public LKFiniteTimeAction {
public:
    LKObject* copyWithZone(LKZone* zone) override;
    // Does the work whatever the time; composites call it directly.
    void update(float time) override;
    bool isDone() override;
    // Ignores dt: the first step does all the work.
    void step(float dt) override;
    // An autoreleased copy.
    LKFiniteTimeAction* reverse() override;
};

class LKShow : public LKActionInstant {
public:
    static LKShow* create();

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKFiniteTimeAction* reverse() override;
};

class LKHide : public LKActionInstant {
public:
    static LKHide* create();

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKFiniteTimeAction* reverse() override;
};

class LKToggleVisibility : public LKActionInstant {
public:
    static LKToggleVisibility* create();

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
};

// Removes the node from its parent.
class LKRemoveSelf : public LKActionInstant {
public:
    static LKRemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKFiniteTimeAction* reverse() override;

protected:
    bool m_bIsNeedCleanUp = true;
};

// Flips a sprite horizontally.
class LKFlipX : public LKActionInstant {
public:
    static LKFlipX* create(bool x);
    bool initWithFlipX(bool x);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKFiniteTimeAction* reverse() override;

protected:
    bool m_bFlipX = false;
};

// Flips a sprite vertically.
class LKFlipY : public LKActionInstant {
public:
    static LKFlipY* create(bool y);
    bool initWithFlipY(bool y);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKFiniteTimeAction* reverse() override;

protected:
    bool m_bFlipY = false;
};

// Sets the node's position.
class LKPlace : public LKActionInstant {
public:
    static LKPlace* create(const LKPoint& position);
    bool initWithPosition(const LKPoint& position);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    LKPoint m_tPosition;
};

// Calls a member function of a selector target, and a script function by handler id. A handler id
// given at creation belongs to the action: it is given back to the script engine when the action
// goes, and a copy gets its own.
class LKCallFunc : public LKActionInstant {
public:
    LKCallFunc();
    ~LKCallFunc() override;

    // The member function is skipped while the selector target is null.
    static LKCallFunc* create(LKObject* selectorTarget, SEL_CallFunc selector);
    static LKCallFunc* create(int scriptHandler);

    // Retains the new selector target (when not null) and releases the previous one.
    virtual bool initWithTarget(LKObject* selectorTarget);
    // Calls the member function, then the script handler with no node.
    virtual void execute();

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

    LKObject* getTargetCallback() const { return m_pSelectorTarget; }
    // The script engine calls the function of this id; 0 means none.
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    LKObject* m_pSelectorTarget;
    int m_nScriptHandler;
    // The plain form's member function, and the node form's.
    SEL_CallFunc m_pCallFunc;
    SEL_CallFuncN m_pCallFuncN;
};

// The node form: the member function and the script function receive the action's target.
class LKCallFuncN : public LKCallFunc, public TypeInfo {
public:
    static LKCallFuncN* create(LKObject* selectorTarget, SEL_CallFuncN selector);
    static LKCallFuncN* create(int scriptHandler);

    // Reports the plain form's class id, so both forms look alike to the scripts.
    unsigned int getClassTypeInfo() override;
    using LKCallFunc::initWithTarget;
    virtual bool initWithTarget(LKObject* selectorTarget, SEL_CallFuncN selector);

    void execute() override;
    LKObject* copyWithZone(LKZone* zone) override;
};

} // namespace lark
