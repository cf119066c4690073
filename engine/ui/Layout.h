#pragma once
// The container widget: paints a background (solid colour, gradient, image or nine-slice image),
// clips its content to its rectangle by stencil or scissor (nesting inside other clipping), and
// places its child widgets as they are, in a vertical or horizontal line, or relative to itself and
// to named siblings. The placement runs once per change, just before the next drawing.

#include "ui/Widget.h"

namespace lark {
class LKDrawNode;
class LKLayerColor;
class LKLayerGradient;
} // namespace lark

namespace lark::ui {

enum LayoutBackGroundColorType {
    LAYOUT_COLOR_NONE,
    LAYOUT_COLOR_SOLID,
    LAYOUT_COLOR_GRADIENT,
};

enum LayoutType {
    LAYOUT_ABSOLUTE,
    LAYOUT_LINEAR_VERTICAL,
    LAYOUT_LINEAR_HORIZONTAL,
    LAYOUT_RELATIVE,
};

enum LayoutClippingType {
    LAYOUT_CLIPPING_STENCIL,
    LAYOUT_CLIPPING_SCISSOR,
};

class Layout : public Widget {
public:
    Layout();
    ~Layout() override;

    static Layout* create();
    static LKObject* createInstance();

    // Sized by setSize, anchored at its bottom-left corner.
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Child widgets get the layout parameter the layout kind needs when they lack one.
    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    void removeChild(LKNode* child) override;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Sorts, then places the children when something changed.
    void sortAllChildren() override;
    // The world point against (0, 0, width, height); the anchor plays no part.
    bool hitTest(const LKPoint& point) override;
    void visit() override;
    std::string getDescription() const override;

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled();
    void setClippingType(LayoutClippingType type);
    LayoutClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world points, cut by the clipping layouts around this one.
    const LKRect& getClippingRect();

    virtual void setLayoutType(LayoutType type);
    virtual LayoutType getLayoutType() const;
    void requestDoLayout();

    // A null or empty name is ignored.
    void setBackGroundImage(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void setBackGroundImageCapInsets(const LKRect& capInsets);
    const LKRect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void removeBackGroundImage();
    const LKSize& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void setBackGroundImageColor(const lkColor3B& color);
    const lkColor3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(unsigned char opacity);
    unsigned char getBackGroundImageOpacity() const { return _backGroundImageOpacity; }

    void setBackGroundColorType(LayoutBackGroundColorType type);
    LayoutBackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const lkColor3B& color);
    void setBackGroundColor(const lkColor3B& startColor, const lkColor3B& endColor);
    const lkColor3B& getBackGroundColor() const { return _cColor; }
    const lkColor3B& getBackGroundStartColor() const { return _gStartColor; }
    const lkColor3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(unsigned char opacity);
    unsigned char getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const LKPoint& vector);
    const LKPoint& getBackGroundColorVector() const { return _alongVector; }

    // The background renderers, null when there is none.
    LKNode* getBackGroundImageRenderer() const { return _backGroundImage; }
    LKLayerColor* getColorRenderer() const { return _colorRender; }
    LKLayerGradient* getGradientRenderer() const { return _gradientRender; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // Places the children when the layout is dirty.
    virtual void doLayout();
    void supplyLayoutParameter(Widget* child);
    void setStencilClippingSize(const LKSize& size);
    void addBackGroundImage();
    void stencilClippingVisit();
    void scissorClippingVisit();
    void doLinearVertical();
    void doLinearHorizontal();
    void doRelative();

    bool _clippingEnabled;
    bool _backGroundScale9Enabled;
    LKNode* _backGroundImage;
    std::string _backGroundImageFileName;
    LKRect _backGroundImageCapInsets;
    LayoutBackGroundColorType _colorType;
    TextureResType _bgImageTexType;
    LKLayerColor* _colorRender;
    LKLayerGradient* _gradientRender;
    lkColor3B _cColor;
    lkColor3B _gStartColor;
    lkColor3B _gEndColor;
    LKPoint _alongVector;
    unsigned char _cOpacity;
    LKSize _backGroundImageTextureSize;
    LayoutType _layoutType;
    LayoutClippingType _clippingType;
    LKDrawNode* _clippingStencil;
    bool _handleScissor;
    LKRect _clippingRect;
    Layout* _clippingParent;
    bool _doLayoutDirty;
    bool _clippingRectDirty;
    lkColor3B _backGroundImageColor;
    unsigned char _backGroundImageOpacity;
    // What the cached clipping rectangle was computed from.
    LKAffineTransform _clippingTransform;
    LKRect _clippingParentRect;
};

} // namespace lark::ui
