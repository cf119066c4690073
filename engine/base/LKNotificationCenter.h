#pragma once
// Named notifications, delivered to observers: a target paired with a script handler under a name.

#include "base/LKObject.h"

#include <string>

namespace lark {

class LKArray;

class LKNotificationObserver : public LKObject {
public:
    // Keeps a copy of the name; target and object are not retained.
    LKNotificationObserver(LKObject* target, SEL_CallFuncO selector, const char* name, LKObject* obj);

    // Calls the target's selector with the object, or with the observer's own object for null.
    void performSelector(LKObject* obj);

    virtual LKObject* getTarget() const { return m_target; }
    virtual SEL_CallFuncO getSelector() const { return m_selector; }
    virtual const char* getName() const { return m_name.c_str(); }
    virtual LKObject* getObject() const { return m_object; }
    virtual int getHandler() const { return m_nHandler; }
    virtual void setHandler(int handler) { m_nHandler = handler; }

private:
    LKObject* m_target;
    SEL_CallFuncO m_selector;
    std::string m_name;
    LKObject* m_object;
    int m_nHandler;
};

class LKNotificationCenter : public LKObject {
public:
    LKNotificationCenter();
    ~LKNotificationCenter() override;

    static LKNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    // One observer per target and name: registering the pair again keeps the first handler.
    void registerScriptObserver(LKObject* target, int handler, const char* name);
    // Neither gives the handler back to the script engine.
    void unregisterScriptObserver(LKObject* target, const char* name);
    void removeObserver(LKObject* target, const char* name);
    // Returns how many observers the target had.
    int removeAllObservers(LKObject* target);

    // Observers added or removed by a handler do not change the post under way.
    void postNotification(const char* name);
    void postNotification(const char* name, LKObject* object);

    // The handler of the first observer of the name; -1 for a null or empty name or no observer.
    int getObserverHandlerByName(const char* name);
    bool observerExisted(LKObject* target, const char* name);

private:
    LKArray* m_observers;
};

} // namespace lark
