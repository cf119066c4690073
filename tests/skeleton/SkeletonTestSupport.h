#pragma once
// Small documents and a recording display bridge for the skeleton runtime's tests.

#include "skeleton/Armature.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/XMLDataParser.h"

#include <memory>
#include <string>
#include <vector>

namespace boneKit::testing {

struct SkeletonDeleter {
    void operator()(SkeletonData* data) const
    {
        if (data)
            data->release();
    }
};
using SkeletonPtr = std::unique_ptr<SkeletonData, SkeletonDeleter>;

inline SkeletonPtr parseSkeleton(const std::string& xml)
{
    return SkeletonPtr(XMLDataParser::parseSkeletonBuffer(xml.data(), xml.size()));
}

// A skeleton document at version "2.3" and 10 frames per second around the armature body.
inline std::string skeletonXml(const std::string& armatureBody, const std::string& rootAttributes = std::string())
{
    return "<boneKit version=\"2.3\" name=\"doc\" frameRate=\"10\" " + rootAttributes + "><armature name=\"a\">"
        + armatureBody + "</armature></boneKit>";
}

// Remembers what the runtime asks of a display: the display, its visibility and the container.
class RecordingBridge : public IDisplayBridge {
public:
    Object* display = nullptr;
    bool visible = true;
    Object* container = nullptr;
    int adds = 0;
    float colour[8] = {0, 0, 0, 0, 1, 1, 1, 1};

    bool getVisible() override { return visible; }
    void setVisible(bool value) override { visible = value; }
    Object* getDisplay() override { return display; }
    void setDisplay(Object* value) override { display = value; }
    void dispose() override {}
    void updateTransform(Matrix&, DBTransform&) override {}
    void updateColor(float aO, float rO, float gO, float bO, float aM, float rM, float gM, float bM) override
    {
        const float values[8] = {aO, rO, gO, bO, aM, rM, gM, bM};
        std::copy(values, values + 8, colour);
    }
    void updateBlendMode(const std::string&) override {}
    void addDisplay(Object* target, int) override
    {
        container = target;
        ++adds;
    }
    void removeDisplay() override { container = nullptr; }
};

// A slot over a recording bridge, with n plain displays that the slot owns.
inline Slot* slotWithDisplays(int count, RecordingBridge*& bridge)
{
    bridge = new RecordingBridge();
    auto* slot = new Slot(bridge);
    std::vector<Object*> list;
    for (int i = 0; i < count; ++i)
        list.push_back(new Object());
    slot->setDisplayList(list);
    return slot;
}

} // namespace boneKit::testing
