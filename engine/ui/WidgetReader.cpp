/*
 * Reads the properties every widget shares, from two formats: JSON dictionaries through the
 * dictionary helper, and binary studio nodes whose children are name/value text pairs. Those pairs
 * are converted by valueToInt, valueToBool and valueToFloat. The JSON path writes common keys,
 * then colour keys, straight to the widget. The binary path is staged: beginSetBasicProperties
 * seeds pending position, size, percents, colour, opacity and anchor from the widget,
 * setBasicProperty buffers those per attribute while applying the rest at once, and
 * endSetBasicProperties writes the buffer in a fixed order. The resource helpers turn image
 * records into a texture name and type, joining local paths to the GUI reader's folder.
 */
#include "ui/WidgetReader.h"

#include "scene/LKDirector.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"
#include "studio/TimelineActionData.h"
#include "ui/GUIReader.h"
#include "ui/LayoutParameter.h"
#include "ui/ReaderSupport.h"

#include <cstring>
#include <rapidjson/document.h>

namespace lark::extension {

using ui::Widget;

using namespace readers;

// The folder of the shared GUIReader. Local image paths from both formats are prefixed with it.
const std::string& guiReaderFilePath()
{
    return GUIReader::shareReader()->getFilePath();
}

WidgetReader* WidgetReader::getInstance()
{
    // One instance is created on first use and never deleted. createInstance returns the same
    // object, so every caller shares the pending m_ fields used by the binary begin/set/end
    // sequence.
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

LKObject* WidgetReader::createInstance()
{
    return getInstance();
}

int WidgetReader::valueToInt(const char* value)
{
    return studioTextToInt(value);
}

bool WidgetReader::valueToBool(const char* value)
{
    // Only text converting to exactly 1 is true. Any other number, such as 2 or 0, is false.
    return studioTextToInt(value) == 1;
}

float WidgetReader::valueToFloat(const char* value)
{
    return studioTextToFloat(value);
}

void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // whole=true makes the public entry also set size and timeline data, and set scale and
    // rotation even when their keys are absent.
    setCommonPropsFromJsonDictionary(widget, options, true);
}

void WidgetReader::setCommonPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options, bool whole)
{
    DictionaryHelper& h = jsonHelper();
    // ignoreSize is applied only when present, so an absent key keeps the widget's current
    // setting.
    if (h.checkObjectExist_json(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(h.getBooleanValue_json(options, "ignoreSize"));
    const int sizeType = h.getIntValue_json(options, "sizeType");
    // Any sizeType other than the two listed is ignored. The same holds for positionType below.
    if (sizeType == ui::SIZE_ABSOLUTE || sizeType == ui::SIZE_PERCENT)
        widget->setSizeType(static_cast<ui::SizeType>(sizeType));
    const int positionType = h.getIntValue_json(options, "positionType");
    if (positionType == ui::POSITION_ABSOLUTE || positionType == ui::POSITION_PERCENT)
        widget->setPositionType(static_cast<ui::PositionType>(positionType));
    // Percents are applied without a presence check, so a missing key gets the helper's
    // missing-key value.
    widget->setSizePercent(
        LKPoint(h.getFloatValue_json(options, "sizePercentX"), h.getFloatValue_json(options, "sizePercentY")));
    widget->setPositionPercent(LKPoint(h.getFloatValue_json(options, "positionPercentX"),
                                       h.getFloatValue_json(options, "positionPercentY")));
    if (whole)
        widget->setSize(LKSize(h.getFloatValue_json(options, "width"), h.getFloatValue_json(options, "height")));
    widget->setTag(h.getIntValue_json(options, "tag"));
    // actiontag (lower case) sets the action tag, while the timeline data below reads the separate
    // key actionTag.
    widget->setActionTag(h.getIntValue_json(options, "actiontag"));
    if (whole)
        widget->setUserObject(
            studio::timeline::TimelineActionData::create(h.getIntValue_json(options, "actionTag")));
    widget->setTouchEnabled(h.getBooleanValue_json(options, "touchAble"));
    const char* name = h.getStringValue_json(options, "name");
    // A missing name becomes "default".
    widget->setName(name ? name : "default");
    widget->setPosition(LKPoint(h.getFloatValue_json(options, "x"), h.getFloatValue_json(options, "y")));
    // Outside whole mode, scale and rotation change only when their keys exist. Inside it, a
    // missing scale falls back to 1.0.
    if (whole || h.checkObjectExist_json(options, "scaleX"))
        widget->setScaleX(h.getFloatValue_json(options, "scaleX", 1.0f));
    if (whole || h.checkObjectExist_json(options, "scaleY"))
        widget->setScaleY(h.getFloatValue_json(options, "scaleY", 1.0f));
    if (whole || h.checkObjectExist_json(options, "rotation"))
        widget->setRotation(h.getFloatValue_json(options, "rotation"));
    // visible is applied only when present, so an absent key leaves the widget's visibility.
    if (h.checkObjectExist_json(options, "visible"))
        widget->setVisible(h.getBooleanValue_json(options, "visible"));
    widget->setZOrder(h.getIntValue_json(options, "ZOrder"));

    // The sub-dictionary is fetched before the existence check. A missing layoutParameter returns
    // early and keeps any parameter the widget already has.
    const rapidjson::Value& parameter = h.getSubDictionary_json(options, "layoutParameter");
    if (!h.checkObjectExist_json(options, "layoutParameter"))
        return;
    ui::LayoutParameter* layoutParameter = nullptr;
    // An unknown parameter type returns before the margin, so no parameter is attached.
    switch (h.getIntValue_json(parameter, "type")) {
    case ui::LAYOUT_PARAMETER_RELATIVE: {
        ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
        relative->setRelativeName(h.getStringValue_json(parameter, "relativeName", ""));
        relative->setRelativeToWidgetName(h.getStringValue_json(parameter, "relativeToName", ""));
        const int align = h.getIntValue_json(parameter, "align");
        // An align outside the range bounded by RELATIVE_ALIGN_NONE and
        // RELATIVE_LOCATION_BELOW_RIGHTALIGN is ignored.
        if (align >= ui::RELATIVE_ALIGN_NONE && align <= ui::RELATIVE_LOCATION_BELOW_RIGHTALIGN)
            relative->setAlign(static_cast<ui::RelativeAlign>(align));
        layoutParameter = relative;
        break;
    }
    case ui::LAYOUT_PARAMETER_LINEAR: {
        ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
        const int gravity = h.getIntValue_json(parameter, "gravity");
        if (gravity >= ui::LINEAR_GRAVITY_NONE && gravity <= ui::LINEAR_GRAVITY_CENTER_HORIZONTAL)
            linear->setGravity(static_cast<ui::LinearGravity>(gravity));
        layoutParameter = linear;
        break;
    }
    default:
        return;
    }
    // ui::Margin takes left, top, right, then bottom, and bottom is read from the marginDown key.
    layoutParameter->setMargin(ui::Margin(
        h.getFloatValue_json(parameter, "marginLeft"), h.getFloatValue_json(parameter, "marginTop"),
        h.getFloatValue_json(parameter, "marginRight"), h.getFloatValue_json(parameter, "marginDown")));
    widget->setLayoutParameter(layoutParameter);
}

void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    DictionaryHelper& h = jsonHelper();
    // Opacity defaults to 255 when absent and passes through lowByte.
    widget->setOpacity(lowByte(h.getIntValue_json(options, "opacity", 255)));
    // Colour is applied only when all three channels exist. A partial set leaves the colour
    // unchanged.
    if (h.checkObjectExist_json(options, "colorR") && h.checkObjectExist_json(options, "colorG") &&
        h.checkObjectExist_json(options, "colorB"))
        widget->setColor(lkc3(lowByte(h.getIntValue_json(options, "colorR")),
                              lowByte(h.getIntValue_json(options, "colorG")),
                              lowByte(h.getIntValue_json(options, "colorB"))));
    // A missing anchor component falls back to 0.5 for a plain WidgetTypeWidget and to 0 for every
    // other widget type.
    const float anchorDefault = widget->getWidgetType() == ui::WidgetTypeWidget ? 0.5f : 0.0f;
    widget->setAnchorPoint(LKPoint(h.getFloatValue_json(options, "anchorPointX", anchorDefault),
                                   h.getFloatValue_json(options, "anchorPointY", anchorDefault)));
    // Flips are always set, even when the keys are absent.
    widget->setFlipX(h.getBooleanValue_json(options, "flipX"));
    widget->setFlipY(h.getBooleanValue_json(options, "flipY"));
}

void WidgetReader::setLayoutParameterFromBinary(Widget* widget, StudioLoader* loader,
                                                const stExpStudioNode* parameter)
{
    // Both parameter kinds are built up front because the type child may come after the gravity or
    // align children. The margin is shared by both, and the unused object is simply not attached.
    ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
    ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
    ui::Margin margin;
    // kind stays -1 when no type child exists, and then neither parameter is attached.
    int kind = -1;
    const stExpStudioNode* children = parameter->GetChildArray(loader);
    for (int i = 0; i < parameter->GetChildCount(); ++i) {
        const char* name = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (is(name, "type")) {
            kind = valueToInt(value);
        } else if (is(name, "gravity")) {
            const int gravity = valueToInt(value);
            if (gravity >= ui::LINEAR_GRAVITY_NONE && gravity <= ui::LINEAR_GRAVITY_CENTER_HORIZONTAL)
                linear->setGravity(static_cast<ui::LinearGravity>(gravity));
        } else if (is(name, "relativeName")) {
            relative->setRelativeName(value);
        } else if (is(name, "relativeToName")) {
            relative->setRelativeToWidgetName(value);
        } else if (is(name, "align")) {
            const int align = valueToInt(value);
            if (align >= ui::RELATIVE_ALIGN_NONE && align <= ui::RELATIVE_LOCATION_BELOW_RIGHTALIGN)
                relative->setAlign(static_cast<ui::RelativeAlign>(align));
        } else if (is(name, "marginLeft")) {
            margin.left = valueToFloat(value);
        } else if (is(name, "marginTop")) {
            margin.top = valueToFloat(value);
        } else if (is(name, "marginRight")) {
            margin.right = valueToFloat(value);
        } else if (is(name, "marginDown")) {
            margin.bottom = valueToFloat(value);
        }
    }
    linear->setMargin(margin);
    relative->setMargin(margin);
    // Only the relative and linear types attach a parameter. Any other kind leaves the widget's
    // parameter unchanged.
    if (kind == ui::LAYOUT_PARAMETER_RELATIVE)
        widget->setLayoutParameter(relative);
    else if (kind == ui::LAYOUT_PARAMETER_LINEAR)
        widget->setLayoutParameter(linear);
}

void WidgetReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    // Each child is applied to the widget immediately. X and Y halves are merged with the widget's
    // current other half, so their order in the node does not matter.
    const stExpStudioNode* children = options->GetChildArray(loader);
    for (int i = 0; i < options->GetChildCount(); ++i) {
        const stExpStudioNode* child = &children[i];
        const char* name = child->GetName(loader);
        const char* value = child->GetValue(loader);
        if (is(name, "ignoreSize")) {
            widget->ignoreContentAdaptWithSize(valueToBool(value));
        } else if (is(name, "sizeType")) {
            const int type = valueToInt(value);
            if (type == ui::SIZE_ABSOLUTE || type == ui::SIZE_PERCENT)
                widget->setSizeType(static_cast<ui::SizeType>(type));
        } else if (is(name, "positionType")) {
            const int type = valueToInt(value);
            if (type == ui::POSITION_ABSOLUTE || type == ui::POSITION_PERCENT)
                widget->setPositionType(static_cast<ui::PositionType>(type));
        } else if (is(name, "sizePercentX")) {
            widget->setSizePercent(LKPoint(valueToFloat(value), widget->getSizePercent().y));
        } else if (is(name, "sizePercentY")) {
            widget->setSizePercent(LKPoint(widget->getSizePercent().x, valueToFloat(value)));
        } else if (is(name, "positionPercentX")) {
            widget->setPositionPercent(LKPoint(valueToFloat(value), widget->getPositionPercent().y));
        } else if (is(name, "positionPercentY")) {
            widget->setPositionPercent(LKPoint(widget->getPositionPercent().x, valueToFloat(value)));
        } else if (is(name, "width")) {
            widget->setSize(LKSize(valueToFloat(value), widget->getSize().height));
        } else if (is(name, "height")) {
            widget->setSize(LKSize(widget->getSize().width, valueToFloat(value)));
        } else if (is(name, "tag")) {
            widget->setTag(valueToInt(value));
        } else if (is(name, "actiontag")) {
            widget->setActionTag(valueToInt(value));
        } else if (is(name, "touchAble")) {
            widget->setTouchEnabled(valueToBool(value));
        } else if (is(name, "name")) {
            // An empty value becomes "default".
            widget->setName(value[0] ? value : "default");
        } else if (is(name, "x")) {
            widget->setPosition(LKPoint(valueToFloat(value), widget->getPosition().y));
        } else if (is(name, "y")) {
            widget->setPosition(LKPoint(widget->getPosition().x, valueToFloat(value)));
        } else if (is(name, "scaleX")) {
            widget->setScaleX(valueToFloat(value));
        } else if (is(name, "scaleY")) {
            widget->setScaleY(valueToFloat(value));
        } else if (is(name, "rotation")) {
            widget->setRotation(valueToFloat(value));
        } else if (is(name, "visible")) {
            widget->setVisible(valueToBool(value));
        } else if (is(name, "ZOrder")) {
            widget->setZOrder(valueToInt(value));
        } else if (is(name, "layoutParameter")) {
            // The layoutParameter child node itself is passed as the parameter node whose children
            // are parsed.
            setLayoutParameterFromBinary(widget, loader, child);
        }
    }
}

void WidgetReader::beginSetBasicProperties(Widget* widget)
{
    // Pending values start from the widget's current ones, so keys absent from the node leave them
    // unchanged at the end. The colour is the exception: it is reset to white on the widget at
    // once, and a node without colour channels ends white.
    m_position = widget->getPosition();
    m_color = lkc3(255, 255, 255);
    widget->setColor(m_color);
    m_opacity = widget->getOpacity();
    m_anchorPoint = widget->getAnchorPoint();
    // Pending values come from this widget, not from the one read before.
    m_sizePercent = widget->getSizePercent();
    m_positionPercent = widget->getPositionPercent();
    m_width = widget->getSize().width;
    m_height = widget->getSize().height;
    m_adaptScreen = false;
}

// Applies the buffered values in this order: percents, opacity, colour, size, anchor, and position
// last. It must follow beginSetBasicProperties and the setBasicProperty calls for the same widget.
void WidgetReader::endSetBasicProperties(Widget* widget)
{
    widget->setPositionPercent(m_positionPercent);
    widget->setSizePercent(m_sizePercent);
    // adaptScreen replaces any width and height read, whatever order the attributes came in.
    if (m_adaptScreen) {
        const LKSize screen = LKDirector::sharedDirector()->getWinSize();
        m_width = screen.width;
        m_height = screen.height;
    }
    widget->setOpacity(lowByte(m_opacity));
    widget->setColor(m_color);
    widget->setSize(LKSize(m_width, m_height));
    widget->setAnchorPoint(m_anchorPoint);
    widget->setPosition(m_position);
}

bool WidgetReader::setBasicProperty(Widget* widget, StudioLoader* loader, const stExpStudioNode* attribute,
                                    const char* name, const char* value)
{
    // Returns true for a recognised shared key and false for anything else, so a caller can handle
    // its own class keys on false.
    if (is(name, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(valueToBool(value));
    } else if (is(name, "sizeType")) {
        const int type = valueToInt(value);
        if (type == ui::SIZE_ABSOLUTE || type == ui::SIZE_PERCENT)
            widget->setSizeType(static_cast<ui::SizeType>(type));
    } else if (is(name, "positionType")) {
        const int type = valueToInt(value);
        if (type == ui::POSITION_ABSOLUTE || type == ui::POSITION_PERCENT)
            widget->setPositionType(static_cast<ui::PositionType>(type));
    } else if (is(name, "sizePercentX")) {
        // Percents, size, position, opacity, colour and anchor are only buffered here. They reach
        // the widget in endSetBasicProperties.
        m_sizePercent.x = valueToFloat(value);
    } else if (is(name, "sizePercentY")) {
        m_sizePercent.y = valueToFloat(value);
    } else if (is(name, "positionPercentX")) {
        m_positionPercent.x = valueToFloat(value);
    } else if (is(name, "positionPercentY")) {
        m_positionPercent.y = valueToFloat(value);
    } else if (is(name, "adaptScreen")) {
        m_adaptScreen = valueToBool(value);
    } else if (is(name, "width")) {
        m_width = valueToFloat(value);
    } else if (is(name, "height")) {
        m_height = valueToFloat(value);
    } else if (is(name, "tag")) {
        widget->setTag(valueToInt(value));
    } else if (is(name, "actiontag")) {
        widget->setActionTag(valueToInt(value));
    } else if (is(name, "touchAble")) {
        widget->setTouchEnabled(valueToBool(value));
    } else if (is(name, "name")) {
        widget->setName(value[0] ? value : "default");
    } else if (is(name, "x")) {
        m_position.x = valueToFloat(value);
    } else if (is(name, "y")) {
        m_position.y = valueToFloat(value);
    } else if (is(name, "scaleX")) {
        widget->setScaleX(valueToFloat(value));
    } else if (is(name, "scaleY")) {
        widget->setScaleY(valueToFloat(value));
    } else if (is(name, "rotation")) {
        widget->setRotation(valueToFloat(value));
    } else if (is(name, "visible")) {
        widget->setVisible(valueToBool(value));
    } else if (is(name, "ZOrder")) {
        widget->setZOrder(valueToInt(value));
    } else if (is(name, "layoutParameter")) {
        setLayoutParameterFromBinary(widget, loader, attribute);
    } else if (is(name, "opacity")) {
        // Opacity is stored through lowByte here and passed through lowByte again when applied.
        m_opacity = lowByte(valueToInt(value));
    } else if (is(name, "colorR")) {
        m_color.r = lowByte(valueToInt(value));
    } else if (is(name, "colorG")) {
        m_color.g = lowByte(valueToInt(value));
    } else if (is(name, "colorB")) {
        m_color.b = lowByte(valueToInt(value));
    } else if (is(name, "flipX")) {
        widget->setFlipX(valueToBool(value));
    } else if (is(name, "flipY")) {
        widget->setFlipY(valueToBool(value));
    } else if (is(name, "anchorPointX")) {
        m_anchorPoint.x = valueToFloat(value);
    } else if (is(name, "anchorPointY")) {
        m_anchorPoint.y = valueToFloat(value);
    } else {
        return false;
    }
    return true;
}

int WidgetReader::resourceTypeOf(StudioLoader* loader, const stExpStudioNode* resource)
{
    // The resource type is the third child (index 2). A node with fewer than three children gives
    // -1, which binaryResource treats as unknown.
    if (resource->GetChildCount() < 3)
        return -1;
    return valueToInt(resource->GetChildArray(loader)[2].GetValue(loader));
}

std::string WidgetReader::getResourcePath(StudioLoader* loader, const stExpStudioNode* resource,
                                          ui::TextureResType type)
{
    // The path is the first child. A value shorter than three characters, such as "ab", yields an
    // empty string, while "a.p" passes.
    if (resource->GetChildCount() < 1)
        return std::string();
    const char* value = resource->GetChildArray(loader)->GetValue(loader);
    if (std::strlen(value) < 3)
        return std::string();
    // A plist frame name is returned as it is. A local path is prefixed with the GUI reader's
    // folder, and any other type gives an empty string.
    if (type == ui::UI_TEX_TYPE_PLIST)
        return value;
    if (type == ui::UI_TEX_TYPE_LOCAL)
        return guiReaderFilePath() + value;
    return std::string();
}

std::string WidgetReader::binaryResource(StudioLoader* loader, const stExpStudioNode* resource,
                                         ui::TextureResType& type)
{
    const int stated = resourceTypeOf(loader, resource);
    // type is set to local for every stated value except plist, even when an empty string is
    // returned for an unknown type.
    type = stated == ui::UI_TEX_TYPE_PLIST ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL;
    if (stated != ui::UI_TEX_TYPE_LOCAL && stated != ui::UI_TEX_TYPE_PLIST)
        return std::string();
    return getResourcePath(loader, resource, type);
}

bool WidgetReader::jsonResource(const rapidjson::Value& options, const char* key, std::string& storage,
                                const char*& name, ui::TextureResType& type)
{
    // The same as the overload below, with the shared GUI reader's folder as the prefix.
    return jsonResource(options, key, guiReaderFilePath(), storage, name, type);
}

bool WidgetReader::jsonResource(const rapidjson::Value& options, const char* key, const std::string& folder,
                                std::string& storage, const char*& name, ui::TextureResType& type)
{
    DictionaryHelper& h = jsonHelper();
    const rapidjson::Value& record = h.getSubDictionary_json(options, key);
    const int resourceType = h.getIntValue_json(record, "resourceType");
    const char* path = h.getStringValue_json(record, "path");
    // A local record always returns true. An empty or missing path gives a null name, which
    // callers can tell apart from a false return.
    if (resourceType == ui::UI_TEX_TYPE_LOCAL) {
        type = ui::UI_TEX_TYPE_LOCAL;
        if (path && path[0]) {
            storage = folder + path;
            // name points into the caller's storage and stays valid only while that string is
            // alive and unchanged.
            name = storage.c_str();
        } else {
            name = nullptr;
        }
        return true;
    }
    if (resourceType == ui::UI_TEX_TYPE_PLIST) {
        type = ui::UI_TEX_TYPE_PLIST;
        // A plist name is the raw path, not prefixed, and may be null.
        name = path;
        return true;
    }
    // Any other resource type returns false and leaves name and type unchanged.
    return false;
}

} // namespace lark::extension
