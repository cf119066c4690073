#pragma once
// A scene component holding one display node (sprite, tile map, particle system, armature or GUI
// layout) that it adds under its owner as soon as it is attached.

#include "base/LKComponent.h"

namespace lark::extension {

class LKComRender : public LKComponent {
public:
    LKComRender();
    ~LKComRender() override;

    // Without node.
    static LKComRender* create();
    // Holds the node (retained; null allowed) under the name.
    static LKComRender* create(LKNode* node, const char* comName);
    static LKObject* createInstance();

    void onEnter() override;
    void onExit() override;
    // Reads the scene entry (a ComponentSerialData) and creates the node from the file it names.
    bool serialize(void* r) override;

    virtual LKNode* getNode();
    // Releases the old node, retains the new one.
    virtual void setNode(LKNode* node);

    LKComRender(const LKComRender&) = delete;
    LKComRender& operator=(const LKComRender&) = delete;

private:
    LKNode* m_pRender = nullptr;
};

} // namespace lark::extension
