#pragma once
// What a scene-builder reader asks of the objects around a read: outlets and custom properties,
// callback names, and word of finished nodes. Any object may implement them.

#include "base/LKObject.h"

namespace lark {
class LKNode;
}

namespace lark::extension {

class LKBValue;
class LKNodeLoader;

typedef void (LKObject::*SEL_LKControlHandler)(LKObject* sender, unsigned int controlEvent);

class LKBMemberVariableAssigner {
public:
    virtual ~LKBMemberVariableAssigner() {}
    // True when the node was taken.
    virtual bool assignMemberVariable(LKObject* target, const char* memberName, LKNode* node) = 0;
    virtual bool assignCustomProperty(LKObject* target, const char* propertyName, LKBValue* value)
    {
        (void)target, (void)propertyName, (void)value;
        return false;
    }
};

class LKBSelectorResolver {
public:
    virtual ~LKBSelectorResolver() {}
    virtual SEL_MenuHandler resolveMenuItemSelector(LKObject* target, const char* selectorName) = 0;
    virtual SEL_CallFuncN resolveCallFuncSelector(LKObject* target, const char* selectorName)
    {
        (void)target, (void)selectorName;
        return nullptr;
    }
    virtual SEL_LKControlHandler resolveControlSelector(LKObject* target, const char* selectorName) = 0;
};

class LKNodeLoaderListener {
public:
    virtual ~LKNodeLoaderListener() {}
    virtual void nodeLoaded(LKNode* node, LKNodeLoader* nodeLoader) = 0;
};

} // namespace lark::extension
