#pragma once
// A system-font label that edits its text with the keyboard: while attached to the input-method
// dispatcher it takes typed text and backspaces. With no input it shows a placeholder in the
// placeholder colour; in secure mode one bullet per byte of the input.

#include "nodes/LKLabelTTF.h"
#include "scene/LKIMEDelegate.h"

#include <string>

namespace lark {

class LKTextFieldTTF;

// An observer that can take steps over: a true answer means the field does not do the step.
class LKTextFieldDelegate {
public:
    virtual ~LKTextFieldDelegate() { }

    virtual bool onTextFieldAttachWithIME(LKTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(LKTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    // text holds nLen bytes.
    virtual bool onTextFieldInsertText(LKTextFieldTTF* sender, const char* text, int nLen)
    {
        (void)sender;
        (void)text;
        (void)nLen;
        return false;
    }
    // delText points at the nLen bytes of the last character.
    virtual bool onTextFieldDeleteBackward(LKTextFieldTTF* sender, const char* delText, int nLen)
    {
        (void)sender;
        (void)delText;
        (void)nLen;
        return false;
    }
    virtual bool onDraw(LKTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
};

class LKTextFieldTTF : public LKLabelTTF, public LKIMEDelegate {
public:
    LKTextFieldTTF();
    ~LKTextFieldTTF() override;

    // Autoreleased; null when initialisation fails. A null placeholder leaves it empty.
    static LKTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const LKSize& dimensions,
        LKTextAlignment alignment, const char* fontName, float fontSize);
    static LKTextFieldTTF* textFieldWithPlaceHolder(
        const char* placeholder, const char* fontName, float fontSize);

    bool initWithPlaceHolder(const char* placeholder, const LKSize& dimensions, LKTextAlignment alignment,
        const char* fontName, float fontSize);

    // Ask the dispatcher, then show or hide the keyboard; false when the dispatcher refuses.
    bool attachWithIME() override;
    bool detachWithIME() override;

    virtual LKTextFieldDelegate* getDelegate() const { return m_pDelegate; }
    // Not retained.
    virtual void setDelegate(LKTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    // UTF-8 characters of the input.
    virtual int getCharCount() const { return m_nCharCount; }
    virtual const lkColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    virtual void setColorSpaceHolder(const lkColor3B& color) { m_ColorSpaceHolder = color; }
    // Null counts as empty.
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder() { return m_strPlaceHolder.c_str(); }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() { return m_bSecureTextEntry; }

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    // A line feed ends the input: the text before it is taken, then the field detaches.
    void insertText(const char* text, int len) override;
    // Removes the last UTF-8 character.
    void deleteBackward() override;
    // The input, not what is shown.
    const char* getContentText() override { return m_strInputText.c_str(); }

    // Sets the input; null counts as empty.
    void setString(const char* text) override;
    const char* getString() override { return m_strInputText.c_str(); }

    void draw() override;

protected:
    // What the label shows for the current input.
    void showInput();

    LKTextFieldDelegate* m_pDelegate;
    int m_nCharCount;
    std::string m_strInputText;
    std::string m_strPlaceHolder;
    lkColor3B m_ColorSpaceHolder;
    bool m_bSecureTextEntry;
};

} // namespace lark
