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

#include "skeleton/Animation.h"
#include "skeleton/BaseFactory.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace boneKit::testing {

// Builds armatures of plain objects over recording bridges: the runtime without the engine.
class PlainFactory : public BaseFactory {
public:
    void loadSkeletonFile(const std::string&, const std::string&) override {}
    void loadTextureAtlasFile(const std::string&, const std::string&) override {}
    Armature* generateArmature() override { return new Armature(new Object()); }
    Slot* generateSlot() override { return new Slot(new RecordingBridge()); }
    Object* generateDisplay(ITextureAtlas*, const std::string&, float, float) override { return new Object(); }

    // Registers the document under "doc" and builds its armature "a".
    Armature* build(const std::string& xml, const std::string& armatureName = "a")
    {
        SkeletonData* data = XMLDataParser::parseSkeletonBuffer(xml.data(), xml.size());
        if (!data)
            return nullptr;
        addSkeletonData(data, "doc");
        return buildArmature(armatureName, "", "doc");
    }
};

// The text of the invalid-argument error the call raises, or "" when it raises none.
inline std::string errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return std::string();
}

// Records the events of an armature with the time of the advance that delivered them.
class EventLog {
public:
    EventLog(Armature* armature, std::initializer_list<const char*> types)
    {
        for (const char* type : types)
            armature->addEventListener(
                type,
                [this](Event* event) {
                    std::string text = event->getType();
                    if (auto* frame = dynamic_cast<FrameEvent*>(event))
                        text += ":" + frame->frameLabel;
                    entries.emplace_back(text, now);
                },
                "log");
    }
    // The time of the first event of that text, or -1.
    float timeOf(const std::string& text) const
    {
        for (const auto& entry : entries)
            if (entry.first == text)
                return entry.second;
        return -1.f;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& entry : entries)
            out.push_back(entry.first);
        return out;
    }

    float now = 0.f;
    std::vector<std::pair<std::string, float>> entries;
};

} // namespace boneKit::testing
