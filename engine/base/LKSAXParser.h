#pragma once
// Event-style XML reading: the whole document is parsed, then walked in document order, reporting
// element starts, element ends and text to a delegator.

namespace lark {

// The receiver of the events. The context passed is always the parser.
class LKSAXDelegator {
public:
    // attributes: name, value, name, value, ..., null; valid only during the call.
    virtual void startElement(void* ctx, const char* name, const char** attributes) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // The text with its entities replaced, and its length in bytes.
    virtual void textHandler(void* ctx, const char* text, int length) = 0;

protected:
    ~LKSAXDelegator() = default;
};

class LKSAXParser {
public:
    LKSAXParser();
    ~LKSAXParser();

    // Always true; the encoding is not used.
    bool init(const char* encoding);
    // Reads the file through the deciphering reader; false when it gives no bytes.
    bool parse(const char* fileName);
    // Parses exactly length bytes. Malformed XML is not reported: the delegator hears whatever the
    // XML library made of the bytes, and the answer is still true.
    bool parse(const char* xmlData, unsigned int length);

    // Not owned; with none the walk reports nothing.
    void setDelegator(LKSAXDelegator* delegator);

    LKSAXParser(const LKSAXParser&) = delete;
    LKSAXParser& operator=(const LKSAXParser&) = delete;

private:
    LKSAXDelegator* m_pDelegator;

    friend class XmlSaxHander;
};

} // namespace lark
