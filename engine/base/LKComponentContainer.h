#pragma once
// The per-node store of components, keyed by name; made by the node on demand.

namespace lark {

class LKComponent;
class LKDictElement;
class LKDictionary;
class LKNode;
class LKObject;

class LKComponentContainer {
public:
    explicit LKComponentContainer(LKNode* owner);
    // Releases the components without telling them or clearing their owners.
    virtual ~LKComponentContainer();

    // Null for a null or unknown name.
    virtual LKComponent* get(const char* name) const;
    // False when a component of the same name is already there.
    virtual bool add(LKComponent* component);
    // True when a component was found under the name and removed.
    virtual bool remove(const char* name);
    // False only before anything was ever added.
    virtual bool remove(LKComponent* component);
    // Also cancels the owner's scheduled update when there was ever a component.
    virtual void removeAll();
    // Updates every component, enabled or not, in order of addition.
    virtual void visit(float delta);

    bool isEmpty() const;

    LKComponentContainer(const LKComponentContainer&) = delete;
    LKComponentContainer& operator=(const LKComponentContainer&) = delete;

protected:
    void detach(LKComponent* component);
    LKDictElement* findElement(LKObject* object) const;

    LKDictionary* m_pComponents;
    LKNode* m_pOwner;
    // Counts removals, so that a visit notices components removed by an earlier update.
    unsigned int m_uRemovals;
};

} // namespace lark
