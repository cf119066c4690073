#pragma once
// The single-line text input: a keyboard text field that opens the keyboard when touched, with an
// optional limit in characters and an optional password mask. Its renderer records each keyboard
// step in a flag; the widget's per-frame update turns the flags into events for its listener.

#include "nodes/LKTextFieldTTF.h"
#include "ui/Widget.h"

#include <string>

namespace lark::ui {

// So spelled: scripts know it by this name.
enum TextFiledEventType {
    TEXTFIELD_EVENT_ATTACH_WITH_IME,
    TEXTFIELD_EVENT_DETACH_WITH_IME,
    TEXTFIELD_EVENT_INSERT_TEXT,
    TEXTFIELD_EVENT_DELETE_BACKWARD,
};

typedef void (LKObject::*SEL_TextFieldEvent)(LKObject*, TextFiledEventType);
#define textfieldeventselector(_SELECTOR) (lark::ui::SEL_TextFieldEvent)(&_SELECTOR)

// The keyboard text field that is its own delegate and keeps the limit and the mask.
class UILKTextField : public LKTextFieldTTF, public LKTextFieldDelegate {
public:
    UILKTextField();
    ~UILKTextField() override;

    // Autoreleased, with an empty input; null when the label cannot be made. A null placeholder
    // leaves it empty.
    static UILKTextField* create(const char* placeholder, const char* fontName, float fontSize);

    void onEnter() override;

    bool onTextFieldAttachWithIME(LKTextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(LKTextFieldTTF* sender) override;
    // A lone line feed passes unrecorded so that the field detaches; other text is refused once the
    // limit is reached.
    bool onTextFieldInsertText(LKTextFieldTTF* sender, const char* text, int nLen) override;
    bool onTextFieldDeleteBackward(LKTextFieldTTF* sender, const char* delText, int nLen) override;

    // Cuts the text to what the limit leaves, whole characters only.
    void insertText(const char* text, int len) override;
    void deleteBackward() override;

    void setMaxLengthEnabled(bool enable) { m_bMaxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return m_bMaxLengthEnabled; }
    void setMaxLength(int length) { m_nMaxLength = length; }
    int getMaxLength() const { return m_nMaxLength; }
    void setPasswordEnabled(bool enable) { m_bPasswordEnabled = enable; }
    bool isPasswordEnabled() const { return m_bPasswordEnabled; }
    // Taken only when it is one printable ASCII byte ('!' to '~'); anything else keeps the mask.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return m_strPasswordStyleText.c_str(); }
    // Shows one mask per character of the text (up to the limit); the input stays as it is.
    void setPasswordText(const char* text);

    void setAttachWithIME(bool attach) { m_bAttachWithIME = attach; }
    bool getAttachWithIME() const { return m_bAttachWithIME; }
    void setDetachWithIME(bool detach) { m_bDetachWithIME = detach; }
    bool getDetachWithIME() const { return m_bDetachWithIME; }
    void setInsertText(bool insert) { m_bInsertText = insert; }
    bool getInsertText() const { return m_bInsertText; }
    void setDeleteBackward(bool deleteBackward) { m_bDeleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return m_bDeleteBackward; }

protected:
    bool m_bMaxLengthEnabled;
    int m_nMaxLength;
    bool m_bPasswordEnabled;
    std::string m_strPasswordStyleText;
    bool m_bAttachWithIME;
    bool m_bDetachWithIME;
    bool m_bInsertText;
    bool m_bDeleteBackward;
};

class TextField : public Widget {
public:
    TextField();
    ~TextField() override;

    // Autoreleased; null when init fails.
    static TextField* create();
    static LKObject* createInstance();

    // Takes touches from the start.
    bool init() override;
    // Starts the per-frame update that reports the keyboard steps.
    void onEnter() override;
    // Reports the recorded steps in the order attach, detach, insert, delete, at most one of each.
    void update(float dt) override;

    void setTouchSize(const LKSize& size);
    LKSize getTouchSize() const;
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    // With the touch area, against that area around the anchor.
    bool hitTest(const LKPoint& point) override;
    // A hit opens the keyboard.
    bool onTouchBegan(LKTouch* touch, LKEvent* event) override;

    // Cut to the limit; in password mode reported as an insertion at the next frame.
    void setText(const std::string& text);
    const char* getStringValue();
    void setPlaceHolder(const std::string& value);
    const char* getPlaceHolder();
    void setFontSize(int size);
    int getFontSize();
    void setFontName(const std::string& name);
    // The name last given (first "Thonburi"), not the system font the label draws with.
    const char* getFontName();
    void setTextAreaSize(const LKSize& size);
    void setTextHorizontalAlignment(LKTextAlignment alignment);
    void setTextVerticalAlignment(LKVerticalTextAlignment alignment);

    // Closes the keyboard.
    virtual void didNotSelectSelf();
    void attachWithIME();

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled();
    // Applies the new limit to the text at once.
    void setMaxLength(int length);
    int getMaxLength();
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled();
    // getPasswordStyleText gives what was given, even when the renderer refused it as a mask.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() { return _passwordStyleText.c_str(); }

    void setAttachWithIME(bool attach);
    bool getAttachWithIME();
    void setDetachWithIME(bool detach);
    bool getDetachWithIME();
    void setInsertText(bool insert);
    bool getInsertText();
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward();

    // The target is not retained; a later call replaces the pair.
    void addEventListenerTextField(LKObject* target, SEL_TextFieldEvent selector);

    void setAnchorPoint(const LKPoint& anchor) override;
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

    UILKTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void textfieldRendererScaleChangedWithSize();
    void sendEvent(TextFiledEventType type);

    UILKTextField* _textFieldRenderer;
    float _touchWidth;
    float _touchHeight;
    bool _useTouchArea;
    LKObject* _textFieldEventListener;
    SEL_TextFieldEvent _textFieldEventSelector;
    std::string _passwordStyleText;
    std::string _fontName;
};

} // namespace lark::ui
