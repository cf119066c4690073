#pragma once
// A layer showing a rich-text content string: its parser lays the text out, each run becomes a
// system-font label in the run's colour, placed row by row under the box's top edge. A box whose
// content locks its height keeps that height, clips to its rectangle and lets the first finger drag
// the text vertically, gliding on with a speed that decays every frame.

#include "client/RbfParser.h"
#include "scene/LKLayer.h"

#include <string>

class RichBox : public lark::LKLayer {
public:
    // A box with no rows, window-sized, touch off until the first initWithString.
    static RichBox* create();

    RichBox();
    ~RichBox() override;

    bool init() override;
    void initWithString(const std::string& content);
    // Lays the box out again after its settings were changed through getRbContent.
    void reparse();
    sRbfContent* getRbContent() { return m_parser.getRbfContent(); }
    RbfParser* getParser() { return &m_parser; }

    // The sum of the run widths of a row; 0 for an empty row or an index outside the rows.
    float calculateRealWidth(int row);
    // Every row's height plus the row space below it.
    float calculateRealHeight();
    void resetUi();
    void generateUi();

    virtual float getscrollDecayRatio() const { return m_scrollDecayRatio; }
    virtual void setscrollDecayRatio(float ratio) { m_scrollDecayRatio = ratio; }

    lark::LKNode* getContainer() const { return m_container; }
    float getMaxScrollOffset() const { return m_maxScrollOffset; }
    float getScrollVelocity() const { return m_scrollVelocity; }

    // A targeted handler of priority 1 that does not swallow, held only while the box is on stage
    // with touch on.
    void registerWithTouchDispatcher() override;
    void unregisterWithTouchDispatcher() override;
    bool lkTouchBegan(lark::LKTouch* touch, lark::LKEvent* event) override;
    void lkTouchMoved(lark::LKTouch* touch, lark::LKEvent* event) override;
    void lkTouchEnded(lark::LKTouch* touch, lark::LKEvent* event) override;

    // One frame of the glide.
    void onTick(float dt);
    // Moves the text by dy within [0, largest offset]; true while strictly inside.
    bool contentMove(float dy);
    // The box's rectangle in world space: its origin, its content size times the scales of the box
    // and its ancestors.
    lark::LKRect hitRect();

    void visit() override;

protected:
    void beforeDraw();
    void afterDraw();

    float m_scrollDecayRatio;
    lark::LKNode* m_container;
    RbfParser m_parser;
    float m_maxScrollOffset;
    float m_scrollVelocity;
    bool m_registeredForTouches;
    bool m_restoreScissor;
    lark::LKRect m_enclosingScissor;
};
