#pragma once
// A single-line text input: a button with a nine-slice background that opens the platform text
// field when tapped, moves the view out of the keyboard's way and reports editing to one script
// handler ("began", "changed", the return event, "ended").

#include "controls/LKControlButton.h"
#include "scene/LKIMEDelegate.h"

#include <string>

namespace lark {
namespace extension {

class LKEditBoxImpl;

enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr,
    kEditBoxInputModeNumeric,
    kEditBoxInputModePhoneNumber,
    kEditBoxInputModeUrl,
    kEditBoxInputModeDecimal,
    kEditBoxInputModeSingleLine,
};

enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive,
    kEditBoxInputFlagInitialCapsWord,
    kEditBoxInputFlagInitialCapsSentence,
    kEditBoxInputFlagInitialCapsAllCharacters,
};

enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
    kKeyboardReturnTypeSend,
    kKeyboardReturnTypeSearch,
    kKeyboardReturnTypeGo,
};

class LKEditBox : public LKControlButton, public LKIMEDelegate {
public:
    LKEditBox();
    ~LKEditBox() override;

    // A null normal background becomes a transparent one; the others are for states 2 and 4.
    static LKEditBox* create(const LKSize& size, LKScale9Sprite* normalSprite,
        LKScale9Sprite* pressedSprite = nullptr, LKScale9Sprite* disabledSprite = nullptr);
    bool initWithSizeAndBackgroundSprite(const LKSize& size, LKScale9Sprite* normalSprite);

    // Removes the previous handler from the script engine first.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return m_nScriptEditBoxHandler; }

    // Null texts change nothing.
    void setText(const char* text);
    const char* getText();
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() { return m_strPlaceHolder.c_str(); }

    // A font reaches the platform side once both its name and its size are known.
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const lkColor3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const lkColor3B& color);

    void setInputMode(EditBoxInputMode inputMode);
    EditBoxInputMode getInputMode() const { return m_eEditBoxInputMode; }
    void setInputFlag(EditBoxInputFlag inputFlag);
    EditBoxInputFlag getInputFlag() const { return m_eEditBoxInputFlag; }
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() const { return m_eKeyboardReturnType; }
    // Until set, the platform side allows any length while this reports 0.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return m_nMaxLength; }

    using LKControlButton::setPosition;
    void setPosition(const LKPoint& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const LKSize& size) override;
    void setAnchorPoint(const LKPoint& anchorPoint) override;
    void visit() override;
    void onEnter() override;
    void onExit() override;

    void keyboardWillShow(LKIMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(LKIMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(LKIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(LKIMEKeyboardNotificationInfo& info) override;

    void touchDownAction(LKObject* sender, LKControlEvent controlEvent);

    LKEditBoxImpl* getImpl() { return m_pEditBoxImpl; }
    float getAdjustHeight() const { return m_fAdjustHeight; }

protected:
    LKEditBoxImpl* m_pEditBoxImpl;
    EditBoxInputMode m_eEditBoxInputMode;
    EditBoxInputFlag m_eEditBoxInputFlag;
    KeyboardReturnType m_eKeyboardReturnType;
    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    std::string m_strPlaceholderFontName;
    int m_nFontSize;
    int m_nPlaceholderFontSize;
    lkColor3B m_colText;
    lkColor3B m_colPlaceHolder;
    int m_nMaxLength;
    float m_fAdjustHeight;
    int m_nScriptEditBoxHandler;
};

} // namespace extension
} // namespace lark
