#pragma once
// A label drawn from a character map: fixed-size cells of one image, the first cell a given
// character. Its renderer draws nothing until the map is set.

#include "nodes/LKLabelAtlas.h"
#include "ui/Widget.h"

#include <string>

namespace lark::ui {

class UILKLabelAtlas : public LKLabelAtlas {
public:
    // Autoreleased, without a map.
    static UILKLabelAtlas* create();

    void setProperty(const std::string& stringValue, const std::string& charMapFile, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    // Nothing before setProperty.
    void draw() override;
    // The widget's opacity is the label's own: nothing multiplies into it from above.
    void updateDisplayedOpacity(unsigned char opacity) override;
};

class LabelAtlas : public Widget {
public:
    LabelAtlas();
    ~LabelAtlas() override;

    // Autoreleased; null when init fails.
    static LabelAtlas* create();
    static LKObject* createInstance();

    // The start character is the first byte of startCharMap (0 when it is empty).
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
        int itemHeight, const std::string& startCharMap);
    void setStringValue(const std::string& value);
    const char* getStringValue() const;

    void setAnchorPoint(const LKPoint& anchor) override;
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelAtlasScaleChangedWithSize();

    UILKLabelAtlas* _labelAtlasRenderer;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth;
    int _itemHeight;
    std::string _startCharMap;
};

} // namespace lark::ui
