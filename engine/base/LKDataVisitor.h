#pragma once
// Walks trees of value objects without knowing their classes, and prints them as indented text.

#include <string>

namespace lark {

class LKObject;
class LKBool;
class LKInteger;
class LKFloat;
class LKDouble;
class LKString;
class LKArray;
class LKDictionary;
class LKSet;

class LKDataVisitor {
public:
    virtual ~LKDataVisitor() { }

    virtual void visitObject(const LKObject* p) = 0;
    // Each type's operation falls back to visitObject unless a visitor overrides it.
    virtual void visit(const LKBool* p);
    virtual void visit(const LKInteger* p);
    virtual void visit(const LKFloat* p);
    virtual void visit(const LKDouble* p);
    virtual void visit(const LKString* p);
    virtual void visit(const LKArray* p);
    virtual void visit(const LKDictionary* p);
    virtual void visit(const LKSet* p);
};

// Renders a value tree as text: scalars as themselves, containers as tagged, tab-indented blocks.
class LKPrettyPrinter : public LKDataVisitor {
public:
    explicit LKPrettyPrinter(int indentLevel = 0);

    void visitObject(const LKObject* p) override;
    void visit(const LKBool* p) override;
    void visit(const LKInteger* p) override;
    void visit(const LKFloat* p) override;
    void visit(const LKDouble* p) override;
    void visit(const LKString* p) override;
    void visit(const LKArray* p) override;
    void visit(const LKDictionary* p) override;
    void visit(const LKSet* p) override;

    virtual void clear();
    virtual std::string getResult();

    // The indent text is that many tabs (none for 0 or less).
    void setIndentLevel(int indentLevel);

private:
    int m_nIndentLevel;
    std::string m_strIndentStr;
    std::string m_strResult;
};

} // namespace lark
