#pragma once
// The edit box's platform side on this platform: a text field of our own that takes the keyboard
// from the GL view as a platform text field does, gets typed text, backspace and Return through
// the IME dispatcher, and draws itself with the box's two labels.

#include "controls/LKEditBoxImpl.h"

#include <memory>
#include <string>

namespace lark {

class LKLabelTTF;

namespace extension {

class LKEditBoxTextField;

class LKEditBoxImplLinux : public LKEditBoxImpl {
public:
    explicit LKEditBoxImplLinux(LKEditBox* editBox);
    ~LKEditBoxImplLinux() override;

    bool initWithSize(const LKSize& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const lkColor3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const lkColor3B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return m_nMaxTextLength; }
    void setReturnType(int returnType) override;
    bool isEditing() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const LKPoint& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const LKSize& size) override;
    void setAnchorPoint(const LKPoint& anchorPoint) override;
    void visit() override;
    void onEnter() override;
    void onEndEditing() override;

    // What the field holds, for the keyboard path and for tests.
    LKLabelTTF* getTextLabel() { return m_pLabel; }
    LKLabelTTF* getPlaceholderLabel() { return m_pLabelPlaceHolder; }
    int getInputMode() const { return m_nInputMode; }
    int getInputFlag() const { return m_nInputFlag; }
    int getReturnType() const { return m_nReturnType; }
    bool isSecure() const { return m_nInputFlag == 0; }
    bool isFieldHidden() const { return m_bFieldHidden; }
    const std::string& getFieldFontName() const { return m_strFieldFontName; }
    float getFieldFontSize() const { return m_fFieldFontSize; }
    // The field's frame over the GL view, in view points from the top left.
    const LKRect& getFieldFrame() const { return m_fieldFrame; }

    // The keyboard path (and tests): typed UTF-8 text, where a line break is the Return key.
    void insertText(const char* text, int length);
    void deleteBackward();
    // The Return key: editing ends.
    void returnPressed();
    // Whether replacing `replaced` UTF-16 units with `text` keeps within the max length.
    bool shouldChangeCharacters(size_t replaced, const std::string& text) const;

    // The field being edited, or null.
    static LKEditBoxImplLinux* editingField();

    // Editing begins ("began") or ends (the return event, "ended").
    void beginEditing();
    void endEditing();

private:
    void initInactiveLabels(const LKSize& size);
    void placeInactiveLabels();
    void setInactiveText(const char* text);
    void adjustTextFieldPosition();
    void showText();
    void sendEvent(const char* eventName);

    LKLabelTTF* m_pLabel;
    LKLabelTTF* m_pLabelPlaceHolder;
    LKSize m_tContentSize;
    LKPoint m_obPosition;
    LKPoint m_obAnchorPoint;
    int m_nMaxTextLength;
    int m_nInputMode;
    int m_nInputFlag;
    int m_nReturnType;
    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFieldFontName;
    float m_fFieldFontSize;
    bool m_bFieldHidden;
    bool m_bEditState;
    LKRect m_fieldFrame;
    std::unique_ptr<LKEditBoxTextField> m_pTextField;
};

} // namespace extension
} // namespace lark
