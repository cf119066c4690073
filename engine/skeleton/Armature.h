/*
 * Declares the skeleton object model. DBObject carries the shared transform layers, a visibility
 * flag and a parent bone. Bone groups child objects, and Slot shows one entry of its display list
 * through an IDisplayBridge. Armature keeps flat bone and slot lists, one Animation and one
 * display container, and is driven through IAnimatable::advanceTime. It also keeps queued events
 * and any skeleton data handed to holdData.
 */
#pragma once
// An armature: bones composed parent before child, slots that show images or nested armatures
// through display bridges, one animation controller and one display container.

#include "skeleton/Events.h"
#include "skeleton/SkeletonData.h"

#include <string>
#include <vector>

namespace boneKit {

class Animation;
class AnimationState;
class Armature;
class Bone;
class Slot;
class TimelineState;

// Anything stepped by elapsed time; Armature implements it, so a caller advances an armature
// through advanceTime alone.
class IAnimatable : public Object {
public:
    virtual void advanceTime(float passedTime) = 0;
};

// Engine-neutral interface a Slot uses to drive its current display: visibility, transform, colour
// offsets and multipliers, blend mode, and insertion into or removal from a container at an index.
class IDisplayBridge {
public:
    virtual ~IDisplayBridge() = default;
    virtual bool getVisible() = 0;
    virtual void setVisible(bool value) = 0;
    virtual Object* getDisplay() = 0;
    virtual void setDisplay(Object* display) = 0;
    virtual void dispose() = 0;
    virtual void updateTransform(Matrix& matrix, DBTransform& transform) = 0;
    virtual void updateColor(float aOffset, float rOffset, float gOffset, float bOffset, float aMultiplier,
        float rMultiplier, float gMultiplier, float bMultiplier)
        = 0;
    virtual void updateBlendMode(const std::string& blendMode) = 0;
    virtual void addDisplay(Object* container, int index) = 0;
    virtual void removeDisplay() = 0;
};

// Common base of bones and slots; parent is the bone whose children list holds this object, or
// null for a root.
class DBObject : public Object {
public:
    bool visible = true;
    std::string name;
    bool fixedRotation = false;
    DBTransform global;
    DBTransform origin;
    DBTransform offset;
    DBTransform tween;
    Bone* parent = nullptr;
    Matrix globalTransformMatrix;
    int scaleType = 0;
    bool isColorChanged = false;

    DBObject();
    virtual void setVisible(bool value);
    virtual bool getVisible();
    virtual Armature* getArmature();
    virtual void setArmature(Armature* value);
    virtual void dispose();
    virtual void update();

protected:
    // Reached through the virtual get/setArmature, which Bone and Slot override, so assign it
    // through setArmature rather than directly.
    Armature* m_armature = nullptr;
};

// A bone's children list mixes bones and slots as DBObject pointers; the separate slot field holds
// at most one Slot.
class Bone : public DBObject {
public:
    int scaleMode = 1;
    Point tweenPivot;
    std::vector<DBObject*> children;
    Slot* slot = nullptr;
    std::string displayController;

    Bone();
    ~Bone() override;
    void setVisible(bool value) override;
    void setArmature(Armature* value) override;
    void dispose() override;

    void addChild(DBObject* child);
    void removeChild(DBObject* child);
    bool contains(const DBObject* object) const;
    Object* getDisplay();
    void setDisplay(Object* display);
    Armature* getChildArmature();
    void updateColor(float aOffset, float rOffset, float gOffset, float bOffset, float aMultiplier, float rMultiplier,
        float gMultiplier, float bMultiplier, bool changed);
    // Called from an armature's own arriveAtFrame with a transform frame, its timeline state and
    // the animation state; isCross is passed through unchanged.
    void arriveAtFrame(TransformFrame* frame, TimelineState* timelineState, AnimationState* state, bool isCross);
};

// A Slot's displayList is built by the factory with one entry per displayDataList entry, in the
// same order, null where a display could not be made.
class Slot : public DBObject {
public:
    std::vector<DisplayData*> displayDataList;
    IDisplayBridge* displayBridge = nullptr;
    float originZOrder = 0.f;
    float tweenZOrder = 0.f;
    bool isDisplayOnStage = false;
    bool isHideDisplay = false;
    float offsetZOrder = 0.f;
    // Stays -1 until changeDisplay picks an entry; the factory calls changeDisplay(0) right after
    // setDisplayList.
    int displayIndex = -1;
    std::string blendMode = "normal";
    std::vector<Object*> displayList;

    // Takes over the bridge.
    explicit Slot(IDisplayBridge* bridge);
    ~Slot() override;
    void setVisible(bool value) override;
    void setArmature(Armature* value) override;
    void dispose() override;
    void update() override;

    float getZOrder() const;
    void setZOrder(float value);
    std::string getBlendMode() const { return blendMode; }
    void setBlendMode(const std::string& value);
    Object* getDisplay();
    void setDisplayValue(Object* display);
    void setDisplay(Object* display);
    Armature* getChildArmature();
    void setChildArmature(Armature* value);
    void setDisplayList(const std::vector<Object*>& list);
    void changeDisplay(int index);
    void updateChildArmatureAnimation();
    void updateVisible(bool value);
};

// Derives from Object through IAnimatable, so a nested Armature can sit in another slot's
// displayList as an Object pointer.
class Armature : public IAnimatable, public EventDispatcher {
public:
    std::string name;
    bool slotsZOrderChanged = false;

    // Takes over the container.
    explicit Armature(Object* display);
    ~Armature() override;

    Object* getDisplay() const { return m_display; }
    Animation* getAnimation() const { return m_animation; }
    const std::vector<Slot*>& getSlots() const { return m_slots; }
    const std::vector<Bone*>& getBones() const { return m_bones; }

    void dispose();
    // Only sets a flag; the update it requests is left to later code such as advanceTime.
    void invalidUpdate() { m_needUpdate = true; }
    void advanceTime(float passedTime) override;
    Slot* getSlot(const std::string& slotName) const;
    Slot* getSlotByDisplay(Object* display) const;
    Bone* getBone(const std::string& boneName) const;
    Bone* getBoneByDisplay(Object* display) const;
    // The factory passes an empty parentName for root bones and for bones whose named parent is
    // absent from the armature data.
    void addChild(DBObject* object, const std::string& parentName);
    void addBone(Bone* bone, const std::string& parentName) { addChild(bone, parentName); }
    void removeSlot(Slot* slot);
    void removeSlotByName(const std::string& slotName);
    void removeBone(Bone* bone);
    void removeBoneByName(const std::string& boneName);
    void addDBObject(DBObject* object);
    void removeDBObject(DBObject* object);
    void sortBoneList();
    // Orders pairs by their int key, largest first, so sorting with it puts higher keys at the
    // front.
    static bool sortBone(const std::pair<int, Bone*>& a, const std::pair<int, Bone*>& b) { return a.first > b.first; }
    // Ascending by getZOrder, so lower z-order slots come first.
    static bool sortSlot(const Slot* a, const Slot* b) { return a->getZOrder() < b->getZOrder(); }
    void updateSlotsZOrder();
    void arriveAtFrame(Frame* frame, TimelineState* timelineState, AnimationState* state, bool isCross);
    // Events are queued during an advance and dispatched at its end; the armature owns them meanwhile.
    void queueEvent(Event* event) { m_eventList.push_back(event); }

    // The skeleton data this armature was built from, held until the armature is freed.
    void holdData(SkeletonData* data);

private:
    std::vector<Slot*> m_slots;
    std::vector<Bone*> m_bones;
    std::vector<Event*> m_eventList;
    bool m_needUpdate = false;
    Object* m_display;
    Animation* m_animation;
    bool m_disposed = false;
    // Pointers given to holdData, kept for the armature's lifetime.
    std::vector<SkeletonData*> m_heldData;
};

} // namespace boneKit
