#pragma once
// A bone's list of displays (skins, nested armatures, particle systems) and the one it shows.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

namespace lark {
class LKArray;
class LKNode;
} // namespace lark

namespace lark::extension {

class LKBone;
class LKBoneData;
class LKColliderDetector;
class LKDisplayData;

// A display record with the node built for it and, for skins with contours, its collider detector.
class LKDecorativeDisplay : public LKObject {
public:
    static LKDecorativeDisplay* create();
    ~LKDecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual LKNode* getDisplay() { return m_pDisplay; }
    virtual void setDisplay(LKNode* display);
    virtual LKDisplayData* getDisplayData() { return m_pDisplayData; }
    virtual void setDisplayData(LKDisplayData* data);
    virtual LKColliderDetector* getColliderDetector() { return m_pColliderDetector; }
    virtual void setColliderDetector(LKColliderDetector* detector);

private:
    LKNode* m_pDisplay = nullptr;
    LKDisplayData* m_pDisplayData = nullptr;
    LKColliderDetector* m_pColliderDetector = nullptr;
};

class LKDisplayManager : public LKObject {
public:
    static LKDisplayManager* create(LKBone* bone);

    LKDisplayManager();
    ~LKDisplayManager() override;

    bool init(LKBone* bone);
    virtual void initDisplayList(LKBoneData* boneData);
    virtual void setCurrentDecorativeDisplay(LKDecorativeDisplay* decoDisplay);
    virtual LKDecorativeDisplay* getCurrentDecorativeDisplay() { return m_pCurrentDecoDisplay; }
    virtual LKDecorativeDisplay* getDecorativeDisplayByIndex(int index);
    virtual void setVisible(bool visible);
    virtual bool isVisible() { return m_bVisible; }
    virtual bool containPoint(LKPoint& point);
    virtual bool containPoint(float x, float y);
    virtual bool getForceChangeDisplay() { return m_bForceChangeDisplay; }
    virtual void setForceChangeDisplay(bool force) { m_bForceChangeDisplay = force; }

    void addDisplay(LKDisplayData* displayData, int index);
    void addDisplay(LKNode* display, int index);
    void removeDisplay(int index);
    // An index past the end of the list is refused: the current display stays.
    void changeDisplayWithIndex(int index, bool force);

    LKNode* getDisplayRenderNode() { return m_pDisplayRenderNode; }
    int getDisplayRenderNodeType() { return m_eDisplayType; }
    int getCurrentDisplayIndex() { return m_iCurrentDisplayIndex; }
    LKArray* getDecorativeDisplayList() { return m_pDecoDisplayList; }

    LKSize getContentSize();
    LKRect getBoundingBox();
    LKPoint getAnchorPoint();
    LKPoint getAnchorPointInPoints();

private:
    // The entry at index, or a new one appended when the index is outside the list.
    LKDecorativeDisplay* entryFor(int index);
    void refreshIfCurrent(int index);

    LKArray* m_pDecoDisplayList = nullptr;
    LKNode* m_pDisplayRenderNode = nullptr;
    int m_eDisplayType = 3;
    LKDecorativeDisplay* m_pCurrentDecoDisplay = nullptr;
    int m_iCurrentDisplayIndex = -1;
    bool m_bForceChangeDisplay = false;
    bool m_bVisible = true;
    LKBone* m_pBone = nullptr;
};

} // namespace lark::extension
