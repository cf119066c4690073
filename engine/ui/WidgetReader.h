#pragma once
// Applies the options every widget of a current GUI export shares (size, position, percentages,
// names, tags, visibility, layout parameter, colour, opacity, anchor, flip), from JSON or from the
// binary container; the per-widget readers derive from it. Each reader class is one process-wide
// instance, made on first use and kept for the whole run.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKTypes.h"
#include "ui/Widget.h"

#include <rapidjson/fwd.h>
#include <string>

namespace lark::extension {

class StudioLoader;
struct stExpStudioNode;

class WidgetReaderProtocol {
public:
    virtual void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) = 0;

protected:
    ~WidgetReaderProtocol() = default;
};

class WidgetReader : public LKObject, public WidgetReaderProtocol {
public:
    static WidgetReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;

    // The common JSON keys. Not whole (the property reader's own widget setter): without the size and
    // the timeline data, and scale and rotation only when given.
    static void setCommonPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options, bool whole);
    // The name a JSON resource record gives a loader, local files taken from the folder. False when the
    // type is neither local nor sprite frame (no call); `name` is null for a local record without path.
    static bool jsonResource(const rapidjson::Value& options, const char* key, const std::string& folder,
                             std::string& storage, const char*& name, ui::TextureResType& type);

    // As atoi and atof, under every locale and clamped; a bool is true only for the integer 1.
    static int valueToInt(const char* value);
    static bool valueToBool(const char* value);
    static float valueToFloat(const char* value);

protected:
    // Takes every pending value of the basic binary block from the widget (adapt-screen off) and makes
    // the widget white; endSetBasicProperties applies the pending values.
    void beginSetBasicProperties(ui::Widget* widget);
    void endSetBasicProperties(ui::Widget* widget);
    // One attribute of the basic binary block; false when the name is none of its names.
    bool setBasicProperty(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* attribute,
                          const char* name, const char* value);
    // The file a binary resource object names: empty for a path shorter than three characters or an
    // unknown type; a local file gets the folder of the export in front.
    std::string getResourcePath(StudioLoader* loader, const stExpStudioNode* resource, ui::TextureResType type);
    // The type stated by a binary resource object (its third child); -1 when it has none.
    static int resourceTypeOf(StudioLoader* loader, const stExpStudioNode* resource);
    // The file and type of a binary resource object for its loader: an unknown type gives an empty
    // name (which loads nothing) typed local.
    std::string binaryResource(StudioLoader* loader, const stExpStudioNode* resource, ui::TextureResType& type);

    // As above, local files taken from the folder of the export being read.
    static bool jsonResource(const rapidjson::Value& options, const char* key, std::string& storage,
                             const char*& name, ui::TextureResType& type);

    static void setLayoutParameterFromBinary(ui::Widget* widget, StudioLoader* loader,
                                             const stExpStudioNode* parameter);

    LKPoint m_sizePercent;
    LKPoint m_positionPercent;
    float m_width = 0;
    float m_height = 0;
    lkColor3B m_color = { 255, 255, 255 };
    int m_opacity = 0;
    LKPoint m_position;
    bool m_adaptScreen = false;
    LKPoint m_anchorPoint;
};

// The folder of the export being read, with its closing '/'.
const std::string& guiReaderFilePath();

} // namespace lark::extension
