/*
 * Keeps autoreleased objects in pools stacked under one lazily created manager. The manager's
 * addObject pushes a first pool when none is current and hands the object to that pool. The pool
 * records one entry per autorelease and counts it on the object. clear gives each entry one
 * release, newest first. pop drains the current pool but drops it only when it is not the bottom
 * one, so the bottom pool stays and is reused.
 */
#include "base/LKAutoreleasePool.h"

#include "base/LKArray.h"

namespace lark {

namespace {
LKPoolManager* s_poolManager = nullptr;
} // namespace

LKAutoreleasePool::LKAutoreleasePool() : m_pManagedObjectArray(new LKArray(1))
{
}

LKAutoreleasePool::~LKAutoreleasePool()
{
    delete m_pManagedObjectArray;
}

void LKAutoreleasePool::addObject(LKObject* object)
{
    lkArrayAppendObjectWithResize(m_pManagedObjectArray->data, object);
    // The object's count tells removeObject how many of its entries to take out.
    ++object->m_uAutoReleaseCount;
    object->release();
}

void LKAutoreleasePool::removeObject(LKObject* object)
{
    for (unsigned int i = 0; i < object->m_uAutoReleaseCount; ++i)
        m_pManagedObjectArray->removeObject(object, false);
}

void LKAutoreleasePool::clear()
{
    // Each entry gives back one autorelease just before its release, so an object autoreleased
    // by a destructor during the drain is counted and released by this same drain.
    lkArray* entries = m_pManagedObjectArray->data;
    while (entries->num > 0) {
        // num is lowered before each release, so entries appended during a release are seen by the
        // loop test and drained as well.
        LKObject* object = entries->arr[--entries->num];
        if (object) {
            --object->m_uAutoReleaseCount;
            object->release();
        }
    }
}

unsigned int LKAutoreleasePool::count() const
{
    return m_pManagedObjectArray->count();
}

LKPoolManager* LKPoolManager::sharedPoolManager()
{
    // Built on first use. purgePoolManager deletes it, and the next call builds a new one.
    if (!s_poolManager)
        s_poolManager = new LKPoolManager();
    return s_poolManager;
}

void LKPoolManager::purgePoolManager()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

LKPoolManager::LKPoolManager() : m_pReleasePoolStack(new LKArray(1)), m_pCurReleasePool(nullptr)
{
}

LKPoolManager::~LKPoolManager()
{
    // Every pool is drained before the bottom pool leaves the stack.
    finalize();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0);
    delete m_pReleasePoolStack;
}

void LKPoolManager::finalize()
{
    lkArray* pools = m_pReleasePoolStack->data;
    for (unsigned int i = 0; i < pools->num; ++i)
        static_cast<LKAutoreleasePool*>(pools->arr[i])->clear();
}

void LKPoolManager::push()
{
    LKAutoreleasePool* pool = new LKAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    // The pool stays reachable through the stack after the local reference is given up.
    pool->release();
}

void LKPoolManager::pop()
{
    if (!m_pCurReleasePool)
        return;
    m_pCurReleasePool->clear();
    unsigned int count = m_pReleasePoolStack->count();
    // For example, with three pools, index 2 is removed and index 1 becomes current. With one
    // pool, it is only drained and stays current.
    if (count > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(count - 1);
        m_pCurReleasePool = static_cast<LKAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(count - 2));
    }
}

void LKPoolManager::removeObject(LKObject* object)
{
    if (m_pCurReleasePool)
        m_pCurReleasePool->removeObject(object);
}

void LKPoolManager::addObject(LKObject* object)
{
    // Autoreleasing with no pool yet creates the first one.
    if (!m_pCurReleasePool)
        push();
    m_pCurReleasePool->addObject(object);
}

unsigned int LKPoolManager::poolCount() const
{
    return m_pReleasePoolStack->count();
}

} // namespace lark
