#pragma once
// The reference-counted root of every engine object, and the copy protocol.

namespace lark {

class LKObject;
class LKDataVisitor;
struct LKWeakBlock;

// Where a copy goes: the object being filled, or null when the copy makes its own.
class LKZone {
public:
    explicit LKZone(LKObject* copyObject = nullptr) : m_pCopyObject(copyObject) {}
    LKObject* m_pCopyObject;
};

class LKCopying {
public:
    // Returns a new object owned by the caller; null for classes that cannot be copied.
    virtual LKObject* copyWithZone(LKZone* zone);

protected:
    ~LKCopying() = default;
};

class LKObject : public LKCopying {
public:
    // Set once from the process-wide counter; the first object of the process has id 1.
    unsigned int m_uID;
    // The object's reference in the scripting host; 0 while no script has seen it.
    int m_nScriptID;

    LKObject();
    virtual ~LKObject();

    void retain() { ++m_uReference; }
    void release();
    LKObject* autorelease();
    LKObject* copy();

    bool isSingleReference() const { return m_uReference == 1; }
    unsigned int retainCount() const { return m_uReference; }
    unsigned int autoreleaseCount() const { return m_uAutoReleaseCount; }

    virtual bool isEqual(const LKObject* object);
    virtual void acceptVisitor(LKDataVisitor& visitor);
    virtual void update(float dt);

    // The block weak references share; made on first use, cleared when the object goes.
    LKWeakBlock* weakBlock();

    LKObject(const LKObject&) = delete;
    LKObject& operator=(const LKObject&) = delete;

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

private:
    LKWeakBlock* m_pWeakBlock;

    friend class LKAutoreleasePool;
    friend class LKPoolManager;
};

// Two-phase creation: makes a T, runs the init on it and autoreleases it; null when the init fails.
template <typename T, typename Init> T* lkCreateAutoreleased(Init&& init)
{
    T* object = new T();
    if (!init(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Member-function pointer types used by the scheduler, actions and menus.
typedef void (LKObject::*SEL_SCHEDULE)(float);
typedef void (LKObject::*SEL_CallFunc)();
typedef void (LKObject::*SEL_CallFuncN)(class LKNode*);
typedef void (LKObject::*SEL_CallFuncND)(class LKNode*, void*);
typedef void (LKObject::*SEL_CallFuncO)(LKObject*);
typedef void (LKObject::*SEL_MenuHandler)(LKObject*);
typedef int (LKObject::*SEL_Compare)(LKObject*);

#define schedule_selector(_SELECTOR) (lark::SEL_SCHEDULE)(&_SELECTOR)
#define callfunc_selector(_SELECTOR) (lark::SEL_CallFunc)(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) (lark::SEL_CallFuncN)(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) (lark::SEL_CallFuncND)(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) (lark::SEL_CallFuncO)(&_SELECTOR)
#define menu_selector(_SELECTOR) (lark::SEL_MenuHandler)(&_SELECTOR)

} // namespace lark
