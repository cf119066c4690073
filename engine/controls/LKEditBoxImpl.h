#pragma once
// The platform side of the edit box: the text field that takes the keyboard and the two labels
// that show the text and the placeholder.

#include "base/LKGeometry.h"
#include "base/LKTypes.h"

namespace lark {
namespace extension {

class LKEditBox;

class LKEditBoxImpl {
public:
    explicit LKEditBoxImpl(LKEditBox* editBox)
        : m_pEditBox(editBox)
    {
    }
    virtual ~LKEditBoxImpl() { }

    virtual bool initWithSize(const LKSize& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const lkColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const lkColor3B& color) = 0;
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const LKPoint& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const LKSize& size) = 0;
    virtual void setAnchorPoint(const LKPoint& anchorPoint) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    virtual void onEndEditing() = 0;

    LKEditBox* getEditBox() { return m_pEditBox; }

protected:
    LKEditBox* m_pEditBox;
};

// The platform's edit box side for the box; the caller owns it.
LKEditBoxImpl* __createSystemEditBox(LKEditBox* editBox);

} // namespace extension
} // namespace lark
