#pragma once
// A named part a node carries: told when it joins and leaves the node, updated with the node.

#include "base/LKObject.h"

#include <string>

namespace lark {

class LKNode;

class LKComponent : public LKObject {
public:
    LKComponent();
    ~LKComponent() override;

    // A component with no owner, no name and enabled; init is not run.
    static LKComponent* create();

    void update(float delta) override;

    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    // Reading components from editor data belongs to the subclasses.
    virtual bool serialize(void* r);
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);

    const char* getName() const { return m_strName.c_str(); }
    // A null name clears it.
    void setName(const char* name);

    LKNode* getOwner() const { return m_pOwner; }
    void setOwner(LKNode* owner) { m_pOwner = owner; }

protected:
    LKNode* m_pOwner;
    std::string m_strName;
    bool m_bEnabled;
};

} // namespace lark
