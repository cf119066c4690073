#pragma once
// Autorelease pools and the stack of them; the director drains the current pool after each frame.

#include "base/LKObject.h"

namespace lark {

class LKArray;

class LKAutoreleasePool : public LKObject {
public:
    LKAutoreleasePool();
    ~LKAutoreleasePool() override;

    void addObject(LKObject* object);
    // Takes the object's entries out without releasing them.
    void removeObject(LKObject* object);
    // The drain: releases each entry once, newest first.
    void clear();

    unsigned int count() const;

private:
    LKArray* m_pManagedObjectArray;
};

class LKPoolManager {
public:
    static LKPoolManager* sharedPoolManager();
    static void purgePoolManager();

    void finalize();
    void push();
    void pop();

    void removeObject(LKObject* object);
    void addObject(LKObject* object);

    LKAutoreleasePool* getCurAutoreleasePool() const { return m_pCurReleasePool; }
    unsigned int poolCount() const;

    ~LKPoolManager();

private:
    LKPoolManager();

    LKArray* m_pReleasePoolStack;
    LKAutoreleasePool* m_pCurReleasePool;
};

} // namespace lark
