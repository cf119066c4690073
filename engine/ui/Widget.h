#pragma once
// The base of every editor UI widget: a node that keeps its child widgets in an ordered list beside
// its node children, takes a size and position either absolute or as a share of its parent widget,
// has enabled, bright, focus and touch state with press-look hooks for subclasses, reports every
// touch phase to its parent widget and its listener, carries layout parameters for containers, and
// clones itself with its subtree. Touches reach widgets only through a touch group.

#include "base/LKGeometry.h"
#include "scene/LKNode.h"
#include "ui/LayoutParameter.h"

#include <string>

namespace lark {
class LKArray;
class LKDictionary;
class LKEvent;
class LKTouch;
} // namespace lark

namespace lark::ui {

enum BrightStyle {
    BRIGHT_NONE = -1,
    BRIGHT_NORMAL,
    BRIGHT_HIGHLIGHT,
};

enum WidgetType {
    WidgetTypeWidget,
    WidgetTypeContainer,
};

enum TextureResType {
    UI_TEX_TYPE_LOCAL,
    UI_TEX_TYPE_PLIST,
};

enum TouchEventType {
    TOUCH_EVENT_BEGAN,
    TOUCH_EVENT_MOVED,
    TOUCH_EVENT_ENDED,
    TOUCH_EVENT_CANCELED,
};

enum SizeType {
    SIZE_ABSOLUTE,
    SIZE_PERCENT,
};

enum PositionType {
    POSITION_ABSOLUTE,
    POSITION_PERCENT,
};

typedef void (LKObject::*SEL_TouchEvent)(LKObject*, TouchEventType);
#define toucheventselector(_SELECTOR) (lark::ui::SEL_TouchEvent)(&_SELECTOR)

class Widget : public LKNode {
public:
    Widget();
    ~Widget() override;

    // Autoreleased; null when init fails.
    static Widget* create();
    // The factory the class registry calls.
    static LKObject* createInstance();

    bool init() override;
    // Recomputes size and position against the parent, then enters.
    void onEnter() override;
    void onExit() override;
    // A disabled widget is not drawn.
    void visit() override;

    // Passed on to every child widget; the bright look is left alone.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Bright shows the normal look (again, even when already bright), not bright the disabled one.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    void setFocused(bool focused);
    bool isFocused() const { return _focus; }
    // The widget's own flag: widgets never register with the scene's touch handling.
    void setTouchEnabled(bool enabled) override;
    bool isTouchEnabled() override;

    // Edges in the parent from position, anchor and size.
    float getLeftInParent();
    float getBottomInParent();
    float getRightInParent();
    float getTopInParent();

    // Child widgets go into the widget list as well; any other node is kept as a plain node (as
    // addNode). The widget list exists once the widget is initialised: before, nothing is added.
    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    // Among the child widgets only.
    LKNode* getChildByTag(int tag) override;
    // The child widgets (not the node children); null before initialisation.
    LKArray* getChildren() override;
    unsigned int getChildrenCount() const override;
    void removeFromParent() override;
    void removeFromParentAndCleanup(bool cleanup) override;
    void removeChild(LKNode* child) override;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeChildByTag(int tag, bool cleanup) override;
    using LKNode::removeChildByTag;
    // Every child widget; plain nodes stay.
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Sorts the node children, then the widget list by the same rule after a reorder.
    void sortAllChildren() override;
    // The first child widget of that exact name; null for a null name.
    virtual Widget* getChildByName(const char* name);

    // Plain nodes: drawn as children, but not laid out, touched or found by lookups.
    virtual void addNode(LKNode* node);
    virtual void addNode(LKNode* node, int zOrder);
    virtual void addNode(LKNode* node, int zOrder, int tag);
    virtual LKNode* getNodeByTag(int tag);
    virtual LKArray* getNodes();
    virtual void removeNode(LKNode* node);
    virtual void removeNodeByTag(int tag);
    virtual void removeAllNodes();

    // The parent when it is a widget.
    Widget* getWidgetParent();

    // While running under a widget, the position percent follows.
    void setPosition(const LKPoint& position) override;
    void setPositionPercent(const LKPoint& percent);
    const LKPoint& getPositionPercent() const { return _positionPercent; }
    // Stored only; read at the next size and position update.
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }

    virtual void setFlipX(bool flipX);
    virtual bool isFlipX();
    virtual void setFlipY(bool flipY);
    virtual bool isFlipY();

    // Stored by the widget and pushed by subclasses into their renderers.
    void setColor(const lkColor3B& color) override;
    const lkColor3B& getColor() override;
    void setOpacity(unsigned char opacity) override;
    unsigned char getOpacity() override;

    void didNotSelectSelf();
    // True when every clipping layout above the widget contains the world point.
    bool clippingParentAreaContainPoint(const LKPoint& point);
    // 0 began, 1 moved, 2 ended; passed up to the parent widget. Scrolling containers react.
    virtual void checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint);

    const LKPoint& getTouchStartPos() const { return _touchStartPos; }
    const LKPoint& getTouchMovePos() const { return _touchMovePos; }
    const LKPoint& getTouchEndPos() const { return _touchEndPos; }

    // Null is taken as empty.
    void setName(const char* name);
    const char* getName() const { return _name.c_str(); }
    int getWidgetType() const { return _widgetType; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    virtual void setSize(const LKSize& size);
    virtual void setSizePercent(const LKPoint& percent);
    // Stored only; read at the next size and position update.
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    const LKSize& getSize() const { return _size; }
    const LKSize& getCustomSize() const { return _customSize; }
    const LKPoint& getSizePercent() const { return _sizePercent; }
    // The size children measure percentages against.
    virtual const LKSize& getLayoutSize();
    // The effective size.
    const LKSize& getContentSize() const override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }

    // Against the parent widget's layout size, or the parent node's content size; nothing
    // without a parent.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const LKSize& parentSize);
    void updateAnchorPoint();
    LKPoint getWorldPosition();

    // A world point against the rectangle of the size around the anchor, edges included.
    virtual bool hitTest(const LKPoint& point);
    virtual bool onTouchBegan(LKTouch* touch, LKEvent* event);
    virtual void onTouchMoved(LKTouch* touch, LKEvent* event);
    virtual void onTouchEnded(LKTouch* touch, LKEvent* event);
    virtual void onTouchCancelled(LKTouch* touch, LKEvent* event);
    // The target is not retained; a later call replaces the pair.
    void addTouchEventListener(LKObject* target, SEL_TouchEvent selector);

    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameterType type);

    virtual LKNode* getVirtualRenderer();
    virtual std::string getDescription() const;

    // Storage for the script side, retained; the widget never reads it.
    virtual LKDictionary* getScriptObjectDict() const;
    virtual void setScriptObjectDict(LKDictionary* dictionary);

    // A new autoreleased widget of the same class with this one's properties and cloned children;
    // plain nodes, the listener and the script dictionary are not copied.
    Widget* clone();

    // Whether the last onTouchBegan hit the widget.
    bool isHit() const { return _hitted; }
    // Whether init has made the widget list, the node list and the parameter table.
    bool isInitialized() const { return _widgetChildren != nullptr; }

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

protected:
    // Creates and retains the widget list, the parameter table and the node list.
    void initContainers();

    virtual void onSizeChanged();
    virtual void initRenderer();
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();
    virtual void updateTextureColor();
    virtual void updateTextureOpacity();
    virtual void updateTextureRGBA();
    virtual void updateFlippedX();
    virtual void updateFlippedY();
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);

    void updateColorToRenderer(LKNode* renderer);
    void updateOpacityToRenderer(LKNode* renderer);
    void updateRGBAToRenderer(LKNode* renderer);

    // The parent widget's effective size, or the parent node's content size.
    LKSize parentSize();
    void pushTouchEvent(TouchEventType type);

    bool _enabled;
    bool _bright;
    bool _touchEnabled;
    bool _focus;
    BrightStyle _brightStyle;
    LKPoint _touchStartPos;
    LKPoint _touchMovePos;
    LKPoint _touchEndPos;
    LKObject* _touchEventListener;
    SEL_TouchEvent _touchEventSelector;
    std::string _name;
    int _widgetType;
    int _actionTag;
    LKSize _size;
    LKSize _customSize;
    bool _ignoreSize;
    SizeType _sizeType;
    LKPoint _sizePercent;
    PositionType _positionType;
    LKPoint _positionPercent;
    bool _widgetChildrenDirty;
    bool _hitted;
    LKArray* _widgetChildren;
    LKDictionary* _layoutParameterDictionary;
    LKArray* _nodes;
    lkColor3B _color;
    unsigned char _opacity;
    bool _flippedX;
    bool _flippedY;
    LKDictionary* _scriptObjectDict;
};

} // namespace lark::ui
