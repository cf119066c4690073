/*
 * Gives every value type a visit overload that by default forwards to visitObject, so a visitor
 * only overrides the types it cares about; objects pick the overload through acceptVisitor.
 * LKPrettyPrinter appends text to one result string: scalars as their value, containers as tagged
 * blocks whose entries are each printed by a fresh printer one indent level deeper and then
 * appended. The indent level is raised around a container's entries and lowered after, so it is
 * back where it started once the call returns.
 */
#include "base/LKDataVisitor.h"

#include "base/LKArray.h"
#include "base/LKBool.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKSet.h"
#include "base/LKString.h"

#include <cstdio>

namespace lark {

// This and the base overloads below only forward, so a visitor with just visitObject still sees
// every type.
void LKDataVisitor::visit(const LKBool* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKInteger* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKFloat* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKDouble* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKString* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKArray* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKDictionary* p)
{
    visitObject(p);
}

void LKDataVisitor::visit(const LKSet* p)
{
    visitObject(p);
}

namespace {

// Large enough for any double printed with "%f" (about 320 characters).
const size_t kNumberBufferSize = 512;

} // namespace

LKPrettyPrinter::LKPrettyPrinter(int indentLevel)
{
    setIndentLevel(indentLevel);
}

void LKPrettyPrinter::clear()
{
    m_strResult.clear();
}

// Returns a copy; the printer keeps its text until clear, which leaves the indent level as it is.
std::string LKPrettyPrinter::getResult()
{
    return m_strResult;
}

void LKPrettyPrinter::setIndentLevel(int indentLevel)
{
    m_nIndentLevel = indentLevel;
    // A negative level keeps its number in m_nIndentLevel but yields no tabs, so raising it again
    // prints no tab until the level passes zero.
    m_strIndentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}

void LKPrettyPrinter::visitObject(const LKObject* p)
{
    char buffer[kNumberBufferSize];
    // Types without their own overload print as their address.
    snprintf(buffer, sizeof(buffer), "%p", static_cast<const void*>(p));
    m_strResult += buffer;
}

void LKPrettyPrinter::visit(const LKBool* p)
{
    m_strResult += p->getValue() ? "true" : "false";
}

void LKPrettyPrinter::visit(const LKInteger* p)
{
    char buffer[kNumberBufferSize];
    snprintf(buffer, sizeof(buffer), "%d", p->getValue());
    m_strResult += buffer;
}

void LKPrettyPrinter::visit(const LKFloat* p)
{
    char buffer[kNumberBufferSize];
    snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(p->getValue()));
    m_strResult += buffer;
}

void LKPrettyPrinter::visit(const LKDouble* p)
{
    char buffer[kNumberBufferSize];
    snprintf(buffer, sizeof(buffer), "%lf", p->getValue());
    m_strResult += buffer;
}

void LKPrettyPrinter::visit(const LKString* p)
{
    m_strResult += p->m_sString;
}

void LKPrettyPrinter::visit(const LKArray* p)
{
    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "<array>\n";

    setIndentLevel(m_nIndentLevel + 1);
    unsigned int index = 0;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(p, object)
    {
        if (index > 0)
            m_strResult += "\n";
        // The indent goes in separately so that deep nesting never overflows the label buffer.
        char label[32];
        // Index 3 gives "03: "; from 100 on the label simply grows, e.g. "100: ".
        snprintf(label, sizeof(label), "%02u: ", index);
        m_strResult += m_strIndentStr;
        m_strResult += label;
        // The entry printer starts at the raised level, so a nested container opens on a new line
        // with its tags one tab deeper; e.g. [1, "a"] at level 0 yields "\n<array>\n\t00: 1\n\t01:
        // a\n</array>".
        LKPrettyPrinter entry(m_nIndentLevel);
        object->acceptVisitor(entry);
        m_strResult += entry.m_strResult;
        ++index;
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "</array>";
}

void LKPrettyPrinter::visit(const LKDictionary* p)
{
    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "<dict>\n";

    setIndentLevel(m_nIndentLevel + 1);
    bool first = true;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(p, element)
    {
        // Entries are joined by newlines with none after the last, so the closing tag's leading
        // newline supplies the final line break.
        if (!first)
            m_strResult += "\n";
        first = false;
        // Integer-keyed elements have an empty text key, so their label is empty.
        m_strResult += m_strIndentStr;
        m_strResult += element->getStrKey();
        m_strResult += ": ";
        LKPrettyPrinter entry(m_nIndentLevel);
        element->getObject()->acceptVisitor(entry);
        m_strResult += entry.m_strResult;
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "</dict>";
}

void LKPrettyPrinter::visit(const LKSet* p)
{
    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "<set>\n";

    setIndentLevel(m_nIndentLevel + 1);
    bool first = true;
    // Walks the set with its own iterators, in whatever order the set yields.
    for (LKObject* object : *p) {
        if (!first)
            m_strResult += "\n";
        first = false;
        m_strResult += m_strIndentStr;
        LKPrettyPrinter entry(m_nIndentLevel);
        object->acceptVisitor(entry);
        m_strResult += entry.m_strResult;
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_strResult += "\n";
    m_strResult += m_strIndentStr;
    m_strResult += "</set>\n";
}

} // namespace lark
