/*
 * Reference counting for every engine object. An object starts with one reference owned by its
 * creator, and release deletes it at zero. On deletion the destructor clears any shared weak
 * block, withdraws the object from the autorelease pool manager if a pool still holds it, and
 * tells the script engine when a script has seen it.
 */
#include "base/LKObject.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKDataVisitor.h"
#include "base/LKScriptEngineProtocol.h"
#include "base/LKWeakRef.h"

#include <atomic>

namespace lark {

namespace {
// Loader threads make objects too (never sharing them), so only the id counter is atomic; wraps
// silently.
std::atomic<unsigned int> s_objectCount { 0 };
} // namespace

LKObject* LKCopying::copyWithZone(LKZone*)
{
    return nullptr;
}

// fetch_add returns the previous count, so the +1 makes the first id 1.
LKObject::LKObject()
    : m_uID(s_objectCount.fetch_add(1, std::memory_order_relaxed) + 1), m_nScriptID(0), m_uReference(1),
      m_uAutoReleaseCount(0), m_pWeakBlock(nullptr)
{
}

LKObject::~LKObject()
{
    if (m_pWeakBlock) {
        // Weak references still holding the block see null from now on. The drop gives up the
        // object's own holder.
        m_pWeakBlock->object = nullptr;
        LKWeakBlock::drop(m_pWeakBlock);
    }
    // Stops a later pool drain from releasing an object that is already deleted.
    if (m_uAutoReleaseCount > 0)
        LKPoolManager::sharedPoolManager()->removeObject(this);

    if (m_nScriptID != 0) {
        LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine)
            engine->removeScriptObjectByLKObject(this);
    }
}

void LKWeakBlock::drop(LKWeakBlock* block)
{
    if (--block->holders == 0)
        delete block;
}

LKWeakBlock* LKObject::weakBlock()
{
    // Starts with one holder, which stands for the object itself and is dropped by the destructor.
    if (!m_pWeakBlock)
        m_pWeakBlock = new LKWeakBlock { this, 1 };
    return m_pWeakBlock;
}

void LKObject::release()
{
    if (--m_uReference == 0)
        delete this;
}

LKObject* LKObject::autorelease()
{
    // Every call hands the object to the pool manager again.
    LKPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

LKObject* LKObject::copy()
{
    return copyWithZone(nullptr);
}

bool LKObject::isEqual(const LKObject* object)
{
    return this == object;
}

void LKObject::acceptVisitor(LKDataVisitor& visitor)
{
    visitor.visitObject(this);
}

void LKObject::update(float)
{
}

} // namespace lark
