/*
 * Adapts the tinyxml2 visitor walk to the delegator interface. parse builds a whole XMLDocument
 * from the bytes, then Accept drives an XmlSaxHander through it in document order. The handler
 * forwards element entries, exits and text nodes to the delegator, reading it through its friend
 * parser on every callback.
 */
#include "base/LKSAXParser.h"

#include "base/CZHelperFunc.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

namespace lark {

// Walks a finished document and reports it to the parser; every visit continues the walk.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(LKSAXParser* parser)
        : m_parser(parser)
    {
    }

    // Attributes go out flattened: an element with x="1" y="2" gives {"x", "1", "y", "2",
    // nullptr}, and one with none gives just {nullptr}.
    bool VisitEnter(
        const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        // One array reused for every element: the callback may not keep it.
        m_attributes.clear();
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute;
             attribute = attribute->Next()) {
            m_attributes.push_back(attribute->Name());
            m_attributes.push_back(attribute->Value());
        }
        m_attributes.push_back(nullptr);
        if (LKSAXDelegator* delegator = m_parser->m_pDelegator)
            delegator->startElement(m_parser, element.Value(), m_attributes.data());
        // Returning true lets the walk go on into the element's children.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        if (LKSAXDelegator* delegator = m_parser->m_pDelegator)
            delegator->endElement(m_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        if (LKSAXDelegator* delegator = m_parser->m_pDelegator)
            delegator->textHandler(m_parser, value, static_cast<int>(strlen(value)));
        return true;
    }

    // Unknown nodes are passed over without a callback.
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    LKSAXParser* m_parser;
    std::vector<const char*> m_attributes;
};

LKSAXParser::LKSAXParser()
    : m_pDelegator(nullptr)
{
}

LKSAXParser::~LKSAXParser() { }

bool LKSAXParser::init(const char*)
{
    return true;
}

bool LKSAXParser::parse(const char* fileName)
{
    unsigned long size = 0;
    // The reader allocates the buffer; each path below frees it with delete[].
    unsigned char* data = CZHelperFunc::getFileData(fileName, "rb", &size);
    if (!data || size == 0) {
        delete[] data;
        return false;
    }
    // A file too large for the length type is not XML this engine reads.
    bool result = false;
    // The other parse takes an unsigned int length, so a larger size would be cut short by the
    // cast.
    if (size <= 0xFFFFFFFFul)
        result = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    delete[] data;
    return result;
}

bool LKSAXParser::parse(const char* xmlData, unsigned int length)
{
    // Entities are processed and white space is kept, so text reaches the delegator as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xmlData && length > 0)
        document.Parse(xmlData, length);
    XmlSaxHander handler(this);
    // The walk runs even after a failed parse, over whatever part of the document was built.
    document.Accept(&handler);
    return true;
}

void LKSAXParser::setDelegator(LKSAXDelegator* delegator)
{
    m_pDelegator = delegator;
}

} // namespace lark
