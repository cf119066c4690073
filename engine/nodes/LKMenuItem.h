#pragma once
// Nodes a menu hit-tests and activates: the base item, label items, sprite and image items, and
// the toggle that cycles through sub-items. Click listeners are the item's script listeners for
// MENU_ITEM_CLICKED_EVENT.

#include "scene/LKNode.h"

#include <string>

namespace lark {

class LKArray;
class LKSpriteFrame;

class LKMenuItem : public LKNode {
public:
    LKMenuItem();
    ~LKMenuItem() override;

    static LKMenuItem* create();
    static LKMenuItem* create(LKObject* target, SEL_MenuHandler selector);
    bool initWithTarget(LKObject* target, SEL_MenuHandler selector);

    // The item's rectangle in its parent's space.
    LKRect rect();
    // The target is not retained.
    void setTarget(LKObject* target, SEL_MenuHandler selector);

    void onExit() override;

    // The native target, then the script listeners; then locked for 0.5 s.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool isSelected();

    bool isActivationLocked() const { return m_bActivationLocked; }

protected:
    void resetActive(float dt);

    bool m_bSelected;
    bool m_bEnabled;
    LKObject* m_pListener;
    SEL_MenuHandler m_pfnSelector;
    bool m_bActivationLocked;
};

// Shows a label node (any node; texts through LKLabelProtocol) that zooms up while selected and
// greys out while disabled.
class LKMenuItemLabel : public LKMenuItem {
public:
    LKMenuItemLabel();
    ~LKMenuItemLabel() override;

    static LKMenuItemLabel* create(LKNode* label, LKObject* target, SEL_MenuHandler selector);
    static LKMenuItemLabel* create(LKNode* label);
    bool initWithLabel(LKNode* label, LKObject* target, SEL_MenuHandler selector);

    // Passes the text to a label that shows texts and takes its new size.
    void setString(const char* text);

    virtual const lkColor3B& getDisabledColor() { return m_tDisabledColor; }
    virtual void setDisabledColor(const lkColor3B& color) { m_tDisabledColor = color; }
    virtual LKNode* getLabel() { return m_pLabel; }
    // The label becomes a child anchored at its lower left; the item takes its size.
    virtual void setLabel(LKNode* label);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    lkColor3B m_tDisabledColor;
    lkColor3B m_tColorBackup;
    // A child, retained as well so that a label taken out of the tree cannot dangle.
    LKNode* m_pLabel;
    // The scale the zoom returns to.
    float m_fOriginalScale;
};

// A label item with a character-map label; a map that does not load leaves it without a label.
class LKMenuItemAtlasFont : public LKMenuItemLabel {
public:
    static LKMenuItemAtlasFont* create(
        const char* text, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap);
    static LKMenuItemAtlasFont* create(const char* text, const char* charMapFile, int itemWidth,
        int itemHeight, char startCharMap, LKObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* text, const char* charMapFile, int itemWidth, int itemHeight,
        char startCharMap, LKObject* target, SEL_MenuHandler selector);
};

// A label item with a system-font label; new items take the class-wide font name and size.
class LKMenuItemFont : public LKMenuItemLabel {
public:
    LKMenuItemFont();

    static LKMenuItemFont* create(const char* text);
    static LKMenuItemFont* create(const char* text, LKObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* text, LKObject* target, SEL_MenuHandler selector);

    // Class-wide, for items made later.
    static void setFontSize(unsigned int size);
    static unsigned int fontSize();
    // Null is ignored.
    static void setFontName(const char* name);
    static const char* fontName();

    // This item's own font; the label is made again with its current text.
    void setFontSizeObj(unsigned int size);
    unsigned int fontSizeObj() const { return m_uFontSize; }
    void setFontNameObj(const char* name);
    const char* fontNameObj() const { return m_strFontName.c_str(); }

protected:
    void recreateLabel();

    unsigned int m_uFontSize;
    std::string m_strFontName;
};

class LKMenuItemSprite : public LKMenuItem {
public:
    LKMenuItemSprite();
    ~LKMenuItemSprite() override;

    static LKMenuItemSprite* create(
        LKNode* normalSprite, LKNode* selectedSprite, LKNode* disabledSprite = nullptr);
    static LKMenuItemSprite* create(LKNode* normalSprite, LKNode* selectedSprite, LKNode* disabledSprite,
        LKObject* target, SEL_MenuHandler selector);
    bool initWithNormalSprite(LKNode* normalSprite, LKNode* selectedSprite, LKNode* disabledSprite,
        LKObject* target, SEL_MenuHandler selector);

    virtual LKNode* getNormalImage() { return m_pNormalImage; }
    // The item takes the image's content size.
    virtual void setNormalImage(LKNode* image);
    virtual LKNode* getSelectedImage() { return m_pSelectedImage; }
    virtual void setSelectedImage(LKNode* image);
    virtual LKNode* getDisabledImage() { return m_pDisabledImage; }
    virtual void setDisabledImage(LKNode* image);
    virtual bool getIsScale() const { return m_bIsScale; }
    virtual void setIsScale(bool isScale) { m_bIsScale = isScale; }
    virtual float getZoomFactor() const { return m_fZoomFactor; }
    virtual void setZoomFactor(float zoomFactor) { m_fZoomFactor = zoomFactor; }
    // The disabled image while disabled (when there is one), otherwise the normal image.
    virtual void updateImagesVisibility();

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    // Swaps one image slot for a node that becomes a child with the slot's tag.
    void replaceImage(LKNode*& slot, LKNode* image, int tag);
    // Zooms the image to the scale with an overshoot, over 0.1 s.
    void runZoom(LKNode* image, float scale);

    // Children, retained as well so that an image taken out of the tree cannot dangle.
    LKNode* m_pNormalImage;
    LKNode* m_pSelectedImage;
    LKNode* m_pDisabledImage;
    bool m_bIsScale;
    float m_fZoomFactor;
};

class LKMenuItemImage : public LKMenuItemSprite {
public:
    static LKMenuItemImage* create();
    static LKMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static LKMenuItemImage* create(
        const char* normalImage, const char* selectedImage, const char* disabledImage);
    static LKMenuItemImage* create(const char* normalImage, const char* selectedImage,
        const char* disabledImage, LKObject* target, SEL_MenuHandler selector);

    bool init() override;
    // A null or unloadable file name gives no image of that kind.
    bool initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
        LKObject* target, SEL_MenuHandler selector);

    // Each wraps the frame in a new sprite; a null frame changes nothing.
    void setNormalSpriteFrame(LKSpriteFrame* frame);
    void setSelectedSpriteFrame(LKSpriteFrame* frame);
    void setDisabledSpriteFrame(LKSpriteFrame* frame);
};

class LKMenuItemToggle : public LKMenuItem {
public:
    LKMenuItemToggle();
    ~LKMenuItemToggle() override;

    static LKMenuItemToggle* create();
    static LKMenuItemToggle* create(LKMenuItem* item);
    bool initWithItem(LKMenuItem* item);

    // Null is ignored.
    void addSubItem(LKMenuItem* item);
    // Null when nothing is selected.
    LKMenuItem* selectedItem();

    virtual unsigned int getSelectedIndex() { return m_uSelectedIndex; }
    // An index past the sub-items is refused.
    virtual void setSelectedIndex(unsigned int index);
    virtual LKArray* getSubItems() { return m_pSubItems; }
    // Null is ignored.
    virtual void setSubItems(LKArray* subItems);

    // Shows the next sub-item, then reports as any item.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    LKMenuItem* subItemAt(unsigned int index);

    unsigned int m_uSelectedIndex;
    LKArray* m_pSubItems;
};

} // namespace lark
