#pragma once
// What a widget tells its layout container about its placement: a margin, and a gravity (linear
// layouts) or an alignment against the container or a named sibling (relative layouts).

#include "base/LKObject.h"

#include <string>

namespace lark::ui {

// Left, top, right, bottom.
class Margin {
public:
    Margin();
    Margin(float l, float t, float r, float b);

    float left;
    float top;
    float right;
    float bottom;
};

extern const Margin MarginZero;

enum LayoutParameterType {
    LAYOUT_PARAMETER_NONE = 0,
    LAYOUT_PARAMETER_LINEAR = 1,
    LAYOUT_PARAMETER_RELATIVE = 2,
};

enum LinearGravity {
    LINEAR_GRAVITY_NONE = 0,
    LINEAR_GRAVITY_LEFT,
    LINEAR_GRAVITY_TOP,
    LINEAR_GRAVITY_RIGHT,
    LINEAR_GRAVITY_BOTTOM,
    LINEAR_GRAVITY_CENTER_VERTICAL,
    LINEAR_GRAVITY_CENTER_HORIZONTAL,
};

// 1 to 9 place a widget inside its container, 10 to 21 beside a sibling.
enum RelativeAlign {
    RELATIVE_ALIGN_NONE = 0,
    RELATIVE_ALIGN_PARENT_TOP_LEFT,
    RELATIVE_ALIGN_PARENT_TOP_CENTER_HORIZONTAL,
    RELATIVE_ALIGN_PARENT_TOP_RIGHT,
    RELATIVE_ALIGN_PARENT_LEFT_CENTER_VERTICAL,
    RELATIVE_CENTER_IN_PARENT,
    RELATIVE_ALIGN_PARENT_RIGHT_CENTER_VERTICAL,
    RELATIVE_ALIGN_PARENT_LEFT_BOTTOM,
    RELATIVE_ALIGN_PARENT_BOTTOM_CENTER_HORIZONTAL,
    RELATIVE_ALIGN_PARENT_RIGHT_BOTTOM,
    RELATIVE_LOCATION_ABOVE_LEFTALIGN,
    RELATIVE_LOCATION_ABOVE_CENTER,
    RELATIVE_LOCATION_ABOVE_RIGHTALIGN,
    RELATIVE_LOCATION_LEFT_OF_TOPALIGN,
    RELATIVE_LOCATION_LEFT_OF_CENTER,
    RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN,
    RELATIVE_LOCATION_RIGHT_OF_TOPALIGN,
    RELATIVE_LOCATION_RIGHT_OF_CENTER,
    RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN,
    RELATIVE_LOCATION_BELOW_LEFTALIGN,
    RELATIVE_LOCATION_BELOW_CENTER,
    RELATIVE_LOCATION_BELOW_RIGHTALIGN,
};

class LayoutParameter : public LKObject {
public:
    LayoutParameter();
    ~LayoutParameter() override;

    // Autoreleased.
    static LayoutParameter* create();

    void setMargin(const Margin& margin);
    const Margin& getMargin() const;
    LayoutParameterType getLayoutType() const;

    // A new autoreleased parameter of the same class with this one's properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    // Copies the margin; subclasses also take their own fields from a model of their class.
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    LayoutParameterType _layoutParameterType;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    LinearLayoutParameter();
    ~LinearLayoutParameter() override;

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity);
    LinearGravity getGravity() const;

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity _linearGravity;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    RelativeLayoutParameter();
    ~RelativeLayoutParameter() override;

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align);
    RelativeAlign getAlign() const;
    // The name of the sibling to place against; null is taken as empty.
    void setRelativeToWidgetName(const char* name);
    const char* getRelativeToWidgetName() const;
    // The name siblings use to refer to this widget; null is taken as empty.
    void setRelativeName(const char* name);
    const char* getRelativeName() const;

    LayoutParameter* createCloneInstance() override;
    // The placed flag is not copied.
    void copyProperties(LayoutParameter* model) override;

    // Set by the relative layout pass once the widget is positioned.
    bool isPut() const { return _put; }
    void setPut(bool put) { _put = put; }

protected:
    RelativeAlign _relativeAlign;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put;
};

} // namespace lark::ui
