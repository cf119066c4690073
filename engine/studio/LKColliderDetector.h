/*
 * Declares a body type pairing one contour with its transformed vertex list, and a detector that
 * owns a list of such bodies and refreshes them all from one transform.
 */
#pragma once
// Keeps a display's collision contours transformed into the armature's parent space.

#include "base/LKAffineTransform.h"
#include "base/LKObject.h"

namespace lark {
class LKArray;
}

namespace lark::extension {

class LKBone;
class LKContourData;

class ColliderBody : public LKObject {
public:
    explicit ColliderBody(LKContourData* contourData);
    ~ColliderBody() override;
    virtual LKArray* getCalculatedVertexList() { return m_pCalculatedVertexList; }
    LKContourData* getContourData() { return m_pContourData; }

private:
    // Retained by the constructor and released by the destructor; it may be null, and then the
    // vertex list stays empty.
    LKContourData* m_pContourData;
    LKArray* m_pCalculatedVertexList;
};

class LKColliderDetector : public LKObject {
public:
    static LKColliderDetector* create();
    static LKColliderDetector* create(LKBone* bone);

    ~LKColliderDetector() override;
    virtual bool init();
    virtual bool init(LKBone* bone);
    virtual LKBone* getBone() { return m_pBone; }
    virtual void setBone(LKBone* bone) { m_pBone = bone; }

    void addContourData(LKContourData* contourData);
    void addContourDataList(LKArray* contourDataList);
    void setActive(bool active) { m_bActive = active; }
    bool getActive() const { return m_bActive; }
    LKArray* getColliderBodyList() { return m_pColliderBodyList; }
    void updateTransform(const LKAffineTransform& transform);

private:
    LKArray* m_pColliderBodyList = nullptr;
    // While false, updateTransform returns at once.
    bool m_bActive = false;
    // Stored as given, never retained or released here.
    LKBone* m_pBone = nullptr;
};

} // namespace lark::extension
