/*
 * Keeps one shared centre whose array holds observer records. Each record pairs a target with a
 * selector or a script handler under a name. Register, unregister and remove edit that array by
 * target and name. A post walks a copy of the array and calls the script engine or the selector
 * for each observer whose name matches and whose object filter passes.
 */
#include "base/LKNotificationCenter.h"

#include "base/LKArray.h"
#include "base/LKScriptEngineProtocol.h"

#include <cstring>

namespace lark {

namespace {

// Made lazily by sharedNotificationCenter and cleared by purgeNotificationCenter.
LKNotificationCenter* s_sharedNotificationCenter = nullptr;

// Exact, case-sensitive match. getName comes from a std::string, so it is never null. Each caller
// rejects a null name before it gets here.
bool sameName(LKNotificationObserver* observer, const char* name)
{
    return strcmp(observer->getName(), name) == 0;
}

} // namespace

// LKNotificationObserver

LKNotificationObserver::LKNotificationObserver(
    LKObject* target, SEL_CallFuncO selector, const char* name, LKObject* obj)
    : m_target(target)
    , m_selector(selector)
    , m_name(name ? name : "")
    , m_object(obj)
    , m_nHandler(0)
{
}

// Script observers are built with a null selector, so for them this does nothing.
void LKNotificationObserver::performSelector(LKObject* obj)
{
    // Script observers have no selector.
    if (m_target && m_selector)
        (m_target->*m_selector)(obj ? obj : m_object);
}

// LKNotificationCenter

LKNotificationCenter::LKNotificationCenter()
    : m_observers(new LKArray(3))
{
}

LKNotificationCenter::~LKNotificationCenter()
{
    m_observers->release();
}

LKNotificationCenter* LKNotificationCenter::sharedNotificationCenter()
{
    if (!s_sharedNotificationCenter)
        s_sharedNotificationCenter = new LKNotificationCenter();
    return s_sharedNotificationCenter;
}

// The pointer is cleared before the release. The next sharedNotificationCenter call then builds a
// fresh centre, and a post already under way keeps this one alive through its own retain.
void LKNotificationCenter::purgeNotificationCenter()
{
    LKNotificationCenter* center = s_sharedNotificationCenter;
    s_sharedNotificationCenter = nullptr;
    if (center)
        center->release();
}

// Only the target and the name are compared; the object and the handler are ignored.
bool LKNotificationCenter::observerExisted(LKObject* target, const char* name)
{
    if (!name)
        return false;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_observers, object)
    {
        LKNotificationObserver* observer = static_cast<LKNotificationObserver*>(object);
        if (observer->getTarget() == target && sameName(observer, name))
            return true;
    }
    return false;
}

void LKNotificationCenter::registerScriptObserver(LKObject* target, int handler, const char* name)
{
    if (!name || observerExisted(target, name))
        return;

    LKNotificationObserver* observer = new LKNotificationObserver(target, nullptr, name, nullptr);
    observer->setHandler(handler);
    observer->autorelease();
    m_observers->addObject(observer);
}

void LKNotificationCenter::unregisterScriptObserver(LKObject* target, const char* name)
{
    if (!name)
        return;
    // The index moves on only when nothing was removed, because a removal shifts the next observer
    // into slot i. Every matching observer goes.
    for (unsigned int i = 0; i < m_observers->count();) {
        LKNotificationObserver* observer
            = static_cast<LKNotificationObserver*>(m_observers->objectAtIndex(i));
        if (observer->getTarget() == target && sameName(observer, name))
            m_observers->removeObjectAtIndex(i);
        else
            ++i;
    }
}

void LKNotificationCenter::removeObserver(LKObject* target, const char* name)
{
    if (!name)
        return;
    // Returns right after the first removal, so the count n taken before the loop is never used
    // once the array has shrunk.
    for (unsigned int i = 0, n = m_observers->count(); i < n; ++i) {
        LKNotificationObserver* observer
            = static_cast<LKNotificationObserver*>(m_observers->objectAtIndex(i));
        if (observer->getTarget() == target && sameName(observer, name)) {
            m_observers->removeObjectAtIndex(i);
            return;
        }
    }
}

// Matches are gathered first and removed in one call, so the walk over m_observers never sees the
// array change under it. The return value is the number gathered.
int LKNotificationCenter::removeAllObservers(LKObject* target)
{
    LKArray* toRemove = LKArray::create();
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_observers, object)
    {
        if (static_cast<LKNotificationObserver*>(object)->getTarget() == target)
            toRemove->addObject(object);
    }
    m_observers->removeObjectsInArray(toRemove);
    return static_cast<int>(toRemove->count());
}

void LKNotificationCenter::postNotification(const char* name)
{
    postNotification(name, nullptr);
}

void LKNotificationCenter::postNotification(const char* name, LKObject* object)
{
    if (!name || m_observers->count() == 0)
        return;

    // Handlers may register and remove observers, or purge the centre, while this post runs.
    LKArray* snapshot = LKArray::createWithCapacity(m_observers->count());
    snapshot->addObjectsFromArray(m_observers);
    // If a handler purges the centre, this extra reference keeps it and m_observers alive until
    // the loop ends. The release at the end may then delete it.
    retain();

    LKObject* element = nullptr;
    LKARRAY_FOREACH(snapshot, element)
    {
        LKNotificationObserver* observer = static_cast<LKNotificationObserver*>(element);
        if (!sameName(observer, name))
            continue;
        LKObject* observed = observer->getObject();
        // A null object on either side matches anything. Otherwise both must be the same object.
        // For example, an observer of A is skipped for a post of B, but it receives a post of
        // null.
        if (observed != object && observed && object)
            continue;

        // A nonzero handler marks a script observer. When no script engine is set, it is silently
        // skipped.
        int handler = observer->getHandler();
        if (handler) {
            // Each observer's own handler, not the first one registered under the name.
            if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
                engine->executeNotificationEvent(this, name, object, handler);
        } else {
            // A null object here is replaced by the observer's own object.
            observer->performSelector(object);
        }
    }

    release();
}

// Returns the first match in registration order. Observers without a script handler answer 0,
// which differs from the -1 for no match.
int LKNotificationCenter::getObserverHandlerByName(const char* name)
{
    if (!name || !*name)
        return -1;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_observers, object)
    {
        LKNotificationObserver* observer = static_cast<LKNotificationObserver*>(object);
        if (sameName(observer, name))
            return observer->getHandler();
    }
    return -1;
}

} // namespace lark
