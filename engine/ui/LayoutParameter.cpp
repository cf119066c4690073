/*
 * Holds the per-child placement settings a container reads: a margin that every kind has, a
 * gravity for linear lines, and an alignment plus two names for relative placement. Each subclass
 * marks its kind by overwriting a type tag in its constructor. clone asks the virtual
 * createCloneInstance for a fresh object of the same class, then copyProperties copies fields up
 * the class chain. Each create hands back a new object that has already been autoreleased.
 */
#include "ui/LayoutParameter.h"

namespace lark::ui {

Margin::Margin()
    : left(0.0f)
    , top(0.0f)
    , right(0.0f)
    , bottom(0.0f)
{
}

Margin::Margin(float l, float t, float r, float b)
    : left(l)
    , top(t)
    , right(r)
    , bottom(b)
{
}

// Shared margin with all four sides at zero.
const Margin MarginZero;

LayoutParameter::LayoutParameter()
    : _layoutParameterType(LAYOUT_PARAMETER_NONE)
{
}

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::create()
{
    LayoutParameter* parameter = new LayoutParameter();
    parameter->autorelease();
    return parameter;
}

void LayoutParameter::setMargin(const Margin& margin)
{
    _margin = margin;
}

const Margin& LayoutParameter::getMargin() const
{
    return _margin;
}

LayoutParameterType LayoutParameter::getLayoutType() const
{
    return _layoutParameterType;
}

LayoutParameter* LayoutParameter::clone()
{
    // Because createCloneInstance is virtual, cloning a linear or relative parameter yields that
    // subclass, not a plain LayoutParameter.
    LayoutParameter* parameter = createCloneInstance();
    parameter->copyProperties(this);
    return parameter;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    // A null model leaves the margin as it was.
    if (model)
        _margin = model->_margin;
}

LinearLayoutParameter::LinearLayoutParameter()
    : _linearGravity(LINEAR_GRAVITY_NONE)
{
    // The base constructor set the tag to none first; this overwrite is what getLayoutType
    // reports.
    _layoutParameterType = LAYOUT_PARAMETER_LINEAR;
}

LinearLayoutParameter::~LinearLayoutParameter() = default;

LinearLayoutParameter* LinearLayoutParameter::create()
{
    LinearLayoutParameter* parameter = new LinearLayoutParameter();
    parameter->autorelease();
    return parameter;
}

void LinearLayoutParameter::setGravity(LinearGravity gravity)
{
    _linearGravity = gravity;
}

LinearGravity LinearLayoutParameter::getGravity() const
{
    return _linearGravity;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another kind passes the cast test as null, so only its margin is copied and the
    // gravity stays unchanged.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

RelativeLayoutParameter::RelativeLayoutParameter()
    : _relativeAlign(RELATIVE_ALIGN_NONE)
    , _put(false)
{
    _layoutParameterType = LAYOUT_PARAMETER_RELATIVE;
}

RelativeLayoutParameter::~RelativeLayoutParameter() = default;

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    RelativeLayoutParameter* parameter = new RelativeLayoutParameter();
    parameter->autorelease();
    return parameter;
}

void RelativeLayoutParameter::setAlign(RelativeAlign align)
{
    _relativeAlign = align;
}

RelativeAlign RelativeLayoutParameter::getAlign() const
{
    return _relativeAlign;
}

void RelativeLayoutParameter::setRelativeToWidgetName(const char* name)
{
    // Null is stored as an empty string, so the getters never return null.
    _relativeWidgetName = name ? name : "";
}

const char* RelativeLayoutParameter::getRelativeToWidgetName() const
{
    // The pointer stays valid only until this name is set again or the parameter is destroyed.
    return _relativeWidgetName.c_str();
}

void RelativeLayoutParameter::setRelativeName(const char* name)
{
    _relativeLayoutName = name ? name : "";
}

const char* RelativeLayoutParameter::getRelativeName() const
{
    return _relativeLayoutName.c_str();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The _put flag is not copied, so a clone keeps the false it got in its constructor.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace lark::ui
