/*
 * Declares LKControlButton and LKColor3bObject, the boxed colour kept in the button's colour
 * table. Each per-state getter is paired with a setter. The four dispatch-table accessors expose
 * the state-keyed dictionaries those pairs read and write.
 */
#pragma once
// The push button of the control family: a title label and a nine-slice background chosen per
// control state, grown around the title or to a preferred size, zooming while pressed.

#include "controls/LKControl.h"

namespace lark {

class LKString;
class LKSpriteFrame;

namespace extension {

class LKScale9Sprite;

// One colour as an object, for the per-state colour table.
class LKColor3bObject : public LKObject {
public:
    explicit LKColor3bObject(lkColor3B color)
        : value(color)
    {
    }
    lkColor3B value;
};

// The tag of the press zoom action.
constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001);

// needsLayout reads entries through the virtual per-state getters. An override of getTitleForState
// or the others therefore changes what layout shows.
class LKControlButton : public LKControl {
public:
    LKControlButton();
    ~LKControlButton() override;

    static LKControlButton* create();
    // These return the button whatever its initialiser answered.
    static LKControlButton* create(LKNode* label, LKScale9Sprite* backgroundSprite);
    static LKControlButton* create(const char* title, const char* fontName, float fontSize);
    static LKControlButton* create(LKScale9Sprite* sprite);

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(LKNode* label, LKScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const char* title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(LKScale9Sprite* sprite);

    // These hold what the last needsLayout chose. They change only when layout runs.
    virtual LKString* getCurrentTitle() const { return m_currentTitle; }
    virtual const lkColor3B& getCurrentTitleColor() const { return m_currentTitleColor; }
    // This is the node currently shown. Setting it directly adds no child, and the next layout
    // replaces it.
    virtual LKNode* getTitleLabel() { return m_titleLabel; }
    virtual void setTitleLabel(LKNode* label);
    virtual LKScale9Sprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(LKScale9Sprite* sprite);
    virtual const LKSize& getPreferredSize() const { return m_preferredSize; }
    // (0, 0) lets the background grow around the title again.
    virtual void setPreferredSize(const LKSize& size);
    // The setting is read at the next setHighlighted call. A running zoom is left alone.
    virtual bool getZoomOnTouchDown() { return m_zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual const LKPoint& getLabelAnchorPoint() const { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const LKPoint& anchor);

    virtual LKDictionary* getTitleDispatchTable() { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(LKDictionary* table);
    virtual LKDictionary* getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(LKDictionary* table);
    virtual LKDictionary* getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(LKDictionary* table);
    virtual LKDictionary* getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(LKDictionary* table);

    virtual int getVerticalMargin() { return m_marginV; }
    // Returns m_marginH, the horizontal margin given to setMargins.
    virtual int getHorizontalOrigin() { return m_marginH; }
    virtual void setMargins(int marginH, int marginV);

    // Each getter falls back to the normal state's entry.
    virtual LKString* getTitleForState(LKControlState state);
    virtual void setTitleForState(LKString* title, LKControlState state);
    virtual lkColor3B getTitleColorForState(LKControlState state);
    virtual void setTitleColorForState(lkColor3B color, LKControlState state);
    virtual LKNode* getTitleLabelForState(LKControlState state);
    virtual void setTitleLabelForState(LKNode* label, LKControlState state);
    virtual void setTitleTTFForState(const char* fontName, LKControlState state);
    virtual const char* getTitleTTFForState(LKControlState state);
    virtual void setTitleTTFSizeForState(float size, LKControlState state);
    virtual float getTitleTTFSizeForState(LKControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, LKControlState state);
    virtual const char* getTitleBMFontForState(LKControlState state);
    virtual LKScale9Sprite* getBackgroundSpriteForState(LKControlState state);
    virtual void setBackgroundSpriteForState(LKScale9Sprite* sprite, LKControlState state);
    virtual void setBackgroundSpriteFrameForState(LKSpriteFrame* spriteFrame, LKControlState state);

    // Re-lays out at once. setPreferredSize also changes this flag.
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() { return m_doesAdjustBackgroundImage; }
    // True from an accepted touch-down until the touch ends or is cancelled.
    bool isPushed() const { return m_isPushed; }

    void onExit() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;
    void controlTouchEnded(LKTouch* touch, LKEvent* event) override;
    void controlTouchCancelled(LKTouch* touch, LKEvent* event) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

protected:
    // Scheduled once, 0.5 seconds after an inside release, so TouchUpInside can fire again.
    void clearRecentlyFired(float dt);

    LKString* m_currentTitle;
    lkColor3B m_currentTitleColor;
    // When true, the background hugs the title plus margins. When false, it takes its preferred
    // size.
    bool m_doesAdjustBackgroundImage;
    LKNode* m_titleLabel;
    LKScale9Sprite* m_backgroundSprite;
    // The last size given to setPreferredSize. It is applied to backgrounds added later.
    LKSize m_preferredSize;
    bool m_zoomOnTouchDown;
    LKPoint m_labelAnchorPoint;
    // Blocks a second TouchUpInside until cleared.
    bool m_recentlyFired;
    bool m_isPushed;
    // needsLayout returns early until the tables exist.
    bool m_parentInited;
    LKDictionary* m_titleDispatchTable;
    LKDictionary* m_titleColorDispatchTable;
    LKDictionary* m_titleLabelDispatchTable;
    LKDictionary* m_backgroundSpriteDispatchTable;
    // Each margin is added on both sides of the title when the background adjusts.
    int m_marginV;
    int m_marginH;
};

} // namespace extension
} // namespace lark
