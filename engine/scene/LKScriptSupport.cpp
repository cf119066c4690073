/*
 * Keeps each object's script listener records and gives their handlers back to the script engine
 * on removal. Ids come from one counter shared by every dispatcher. Removal by id, event, tag or
 * all only marks records and releases their handlers, so records stay in the array, and every path
 * skips records already marked, so no handler is given back twice.
 */
#include "scene/LKScriptSupport.h"

#include "base/LKArray.h"

namespace lark {

namespace {

void releaseHandler(LKScriptHandlePair* pair)
{
    // The mark is set even when no script engine exists.
    pair->removed = true;
    LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine)
        engine->removeScriptHandler(pair->listener);
}

template <typename Match>
void removeMatching(LKArray* listeners, Match match)
{
    // A null list means no listener was ever added.
    if (!listeners)
        return;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(listeners, object)
    {
        LKScriptHandlePair* pair = static_cast<LKScriptHandlePair*>(object);
        if (!pair->removed && match(pair))
            releaseHandler(pair);
    }
}

} // namespace

LKScriptHandlePair* LKScriptHandlePair::create(unsigned int listenerId, int event, int handler, int tag)
{
    LKScriptHandlePair* pair = new LKScriptHandlePair(listenerId, event, handler, tag);
    pair->autorelease();
    return pair;
}

int LKScriptEventDispatcher::s_nextScriptEventHandleIndex = 0;

LKScriptEventDispatcher::~LKScriptEventDispatcher()
{
    // Handlers go back to the engine before the array is released.
    if (m_scriptEventListeners) {
        removeAllScriptEventListeners();
        m_scriptEventListeners->release();
        m_scriptEventListeners = nullptr;
    }
}

int LKScriptEventDispatcher::addScriptEventListener(int event, int listener, int tag)
{
    if (!m_scriptEventListeners)
        m_scriptEventListeners = new LKArray(10);
    // Pre-increment from 0 makes the first id 1.
    int listenerId = ++s_nextScriptEventHandleIndex;
    LKScriptHandlePair* pair = new LKScriptHandlePair(listenerId, event, listener, tag);
    m_scriptEventListeners->addObject(pair);
    pair->release();
    return listenerId;
}

void LKScriptEventDispatcher::removeScriptEventListener(int handle)
{
    if (!m_scriptEventListeners)
        return;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_scriptEventListeners, object)
    {
        LKScriptHandlePair* pair = static_cast<LKScriptHandlePair*>(object);
        // Stops at the first live match; the handle is compared as unsigned.
        if (!pair->removed && pair->listenerId == static_cast<unsigned int>(handle)) {
            releaseHandler(pair);
            return;
        }
    }
}

void LKScriptEventDispatcher::removeScriptEventListenersByEvent(int event)
{
    removeMatching(m_scriptEventListeners, [event](LKScriptHandlePair* p) { return p->event == event; });
}

void LKScriptEventDispatcher::removeScriptEventListenersByTag(int tag)
{
    removeMatching(m_scriptEventListeners, [tag](LKScriptHandlePair* p) { return p->tag == tag; });
}

void LKScriptEventDispatcher::removeAllScriptEventListeners()
{
    removeMatching(m_scriptEventListeners, [](LKScriptHandlePair*) { return true; });
}

} // namespace lark
