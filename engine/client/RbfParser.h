#pragma once
// The rich-text markup: a content string of '^'-separated layout attributes and a marked-up text
// whose prop tags style the runs after them. The parser cuts the text into styled runs, measures
// every character with a system-font label and wraps the runs into rows no wider than the box.
// Malformed markup falls back to defaults and never fails.

#include "base/LKGeometry.h"

#include <memory>
#include <string>
#include <vector>

// Fixed 32-bit underlying types: scripts may store any number in these fields.
enum rbElementType : unsigned int {
    rbElementType_text = 0,
    rbElementType_sprite = 1,
    rbElementType_button = 2,
    rbElementType_return = 3,
};

enum rbfVerticalAlignment : unsigned int {
    rbfVerticalAlignment_top = 0,
    rbfVerticalAlignment_center = 1,
    rbfVerticalAlignment_bottom = 2,
};

enum rbfHorizontalAlignment : unsigned int {
    rbfHorizontalAlignment_left = 0,
    rbfHorizontalAlignment_center = 1,
    rbfHorizontalAlignment_right = 2,
};

// The box settings. A new record is all zero; the parser's defaults come from clearAllData.
struct sRbfContent {
    float rowSpace = 0; // points added below every row
    std::string fontName; // of every run whose prop tag names none
    float lockWidth = 0; // where rows wrap
    float lockHeight = 0; // visible height when the height is locked
    bool IsLockHeight = false; // locked: the box keeps lockHeight and scrolls
    std::string text; // the marked-up text
};

struct sRbElement {
    rbElementType type = rbElementType_text;
    lark::LKSize size; // measured, in points
};

// A run of text in one style; argb holds alpha in bits 24-31, then red, green, blue.
struct sRbText : sRbElement {
    std::string text;
    unsigned int argb = 0;
    std::string fontName;
    float fontSize = 0;
    rbfHorizontalAlignment hAlignment = rbfHorizontalAlignment_left;
    rbfVerticalAlignment vAlignment = rbfVerticalAlignment_top;
};

// One laid-out row: its runs left to right, its alignment, and the height of its tallest character.
struct srbRowElement {
    std::vector<std::unique_ptr<sRbText>> elements;
    rbfHorizontalAlignment hAlignment = rbfHorizontalAlignment_left;
    int height = 0;
};

// The rows of a parser, top to bottom.
typedef std::vector<std::unique_ptr<srbRowElement>> vecRbRowElement;

class RbfParser {
public:
    // The size of one character (a whole UTF-8 sequence) in a font of a whole-number size.
    typedef lark::LKSize (*Measure)(const std::string& character, const std::string& fontName, int fontSize);

    RbfParser();
    virtual ~RbfParser();

    // clearAllData, then the attributes, then the text into runs and rows.
    void parseRbf(const std::string& content);
    // Lays the current settings out again; with an empty text the rows stay as they are.
    void reParse();
    sRbfContent* getRbfContent() { return &m_content; }
    // Valid until the next parse.
    vecRbRowElement* getRowElement() { return &m_rows; }
    // Defaults: width 200, height 100, height locked, font "STHeiti-Medium", no rows.
    void clearAllData();

    // How characters are measured; the default renders each alone as a system-font label.
    void setMeasure(Measure measure) { m_measure = measure ? measure : measureWithLabel; }
    static lark::LKSize measureWithLabel(const std::string& character, const std::string& fontName, int fontSize);

    // The steps of a parse, open for tests.
    void parseRbfContent(const std::string& content);
    void parseAttribute2Content(const std::string& attribute);
    static float parseIntAttr(const std::string& attribute);
    static bool parseBoolAttr(const std::string& attribute);
    static std::string parseStringAttr(const std::string& attribute);
    std::vector<std::unique_ptr<sRbText>> parseRbfText2Elment(const std::string& text);
    std::unique_ptr<sRbText> parseAndGenerateRbText(const std::string& segment);
    static unsigned int hexStrToUint32(const std::string& field);
    static std::vector<std::unique_ptr<sRbText>> tansformReturnToElement(std::vector<std::unique_ptr<sRbText>> runs);
    // The length of the row break at pos ("/n" or a line feed), 0 when there is none.
    static size_t isReturnChar(const std::string& text, size_t pos);
    static std::unique_ptr<sRbText> generateRbtextByElement(const sRbText* style, const std::string& text);
    void parseElements2Row(const std::vector<std::unique_ptr<sRbText>>& elements);
    float element2Row(const sRbText* run, const std::string& text, float x);

private:
    void layOut();

    sRbfContent m_content;
    vecRbRowElement m_rows;
    Measure m_measure;
};
