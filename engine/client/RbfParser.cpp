/*
 * Turns rich-text markup into laid-out rows. parseRbf resets the settings and reads the
 * '^'-separated attributes into m_content, then layOut runs three stages. First, the text is cut
 * into runs at each prop tag, and each run takes its colour, size, font and alignments from its
 * tag. Next, row breaks are split out as return elements. Last, the runs are measured character by
 * character through m_measure and wrapped into m_rows at lockWidth. reParse repeats only the
 * layout on the stored settings.
 */
#include "client/RbfParser.h"

#include "base/LKNumberValue.h"
#include "nodes/LKLabelTTF.h"
#include "scene/LKDirector.h"

#include <cctype>
#include <climits>
#include <map>
#include <tuple>

namespace {

const char* const kDefaultFontName = "STHeiti-Medium";
const float kDefaultFontSize = 14;
const unsigned int kDefaultColor = 0xFFFFFFFF;

// A decimal integer as the attribute and prop readers take it: leading white space, an optional
// sign, the digits up to the first other character; 0 without digits; held within int.
int parseDecimal(const std::string& text, size_t from = 0)
{
    size_t i = from;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits stop accumulating once the value passes INT_MAX, so a long digit run cannot
        // overflow long long; the result is then clamped, so "99999999999" gives INT_MAX and
        // "-99999999999" gives INT_MIN.
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The value after the first '=', or "" without one.
std::string valueOf(const std::string& attribute, bool& hasValue)
{
    size_t equals = attribute.find('=');
    hasValue = equals != std::string::npos;
    // Splits at the first '=' only, so "$Text$=a=b" yields "a=b".
    return hasValue ? attribute.substr(equals + 1) : std::string();
}

// The length of the UTF-8 sequence at pos; 1 for a byte that starts no whole sequence.
size_t characterLength(const std::string& text, size_t pos)
{
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    // The lead byte picks the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4;
    // continuation bytes and other leads count as 1.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text, or one followed by a byte that is not a
    // continuation byte, is measured one byte at a time, so the wrapping loop always advances.
    if (length == 1 || pos + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

// Where prop tags start: a '<' whose body, up to the next '>', holds "prop". Both searches are done
// once for the whole text, so a text of many '<' stays linear.
class PropTagFinder {
public:
    // Both tables have one slot more than the text, and the last slot holds npos, so startsPropTag
    // can look up pos + 1 even at the last character.
    explicit PropTagFinder(const std::string& text) : m_text(text), m_nextClose(text.size() + 1), m_nextProp(text.size() + 1)
    {
        size_t close = std::string::npos;
        size_t prop = std::string::npos;
        // Walking backwards, slot i records the first '>' and the first "prop" at or after i; for
        // "<prop>x", slot 0 holds close 5 and prop 1.
        for (size_t i = text.size(); i-- > 0;) {
            if (text[i] == '>')
                close = i;
            if (text.compare(i, 4, "prop") == 0)
                prop = i;
            m_nextClose[i] = close;
            m_nextProp[i] = prop;
        }
        m_nextClose[text.size()] = std::string::npos;
        m_nextProp[text.size()] = std::string::npos;
    }

    bool startsPropTag(size_t pos) const
    {
        if (m_text[pos] != '<')
            return false;
        const size_t close = m_nextClose[pos + 1];
        const size_t prop = m_nextProp[pos + 1];
        // The "prop" must end no later than the '>', so it lies inside the tag body: in "<a>prop"
        // the prop at 3 starts past the close at 2, so that '<' starts no tag.
        return close != std::string::npos && prop != std::string::npos && prop + 4 <= close;
    }

private:
    // Held by reference: the finder must not outlive the text it was built on.
    const std::string& m_text;
    std::vector<size_t> m_nextClose;
    std::vector<size_t> m_nextProp;
};

// Key of the measure cache; scale is included so that sizes measured under one content scale
// factor are not reused under another.
struct MeasureKey {
    std::string character;
    std::string fontName;
    int fontSize;
    float scale;
    bool operator<(const MeasureKey& o) const
    {
        return std::tie(character, fontName, fontSize, scale) < std::tie(o.character, o.fontName, o.fontSize, o.scale);
    }
};

} // namespace

// Starts with the label measure; clearAllData then puts the layout defaults in place.
RbfParser::RbfParser() : m_measure(measureWithLabel)
{
    clearAllData();
}

RbfParser::~RbfParser()
{
    clearAllData();
}

lark::LKSize RbfParser::measureWithLabel(const std::string& character, const std::string& fontName, int fontSize)
{
    // A label renders a texture; the same character in the same settings always measures the same,
    // so each is rendered once. Main thread only, like the labels.
    static std::map<MeasureKey, lark::LKSize> cache;
    const float scale = lark::LKDirector::sharedDirector()->getContentScaleFactor();
    MeasureKey key { character, fontName, fontSize, scale };
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    lark::LKSize size;
    // If create fails, the default-constructed size is cached and returned.
    if (lark::LKLabelTTF* label = lark::LKLabelTTF::create(character.c_str(), fontName.c_str(), static_cast<float>(fontSize)))
        size = label->getContentSize();
    // Once the cache holds 4096 entries it is emptied whole, which bounds its memory; the new
    // entry goes in afterwards.
    if (cache.size() >= 4096)
        cache.clear();
    cache.emplace(std::move(key), size);
    return size;
}

void RbfParser::clearAllData()
{
    m_content.text.clear();
    m_content.rowSpace = 0;
    m_content.lockWidth = 200;
    m_content.lockHeight = 100;
    m_content.fontName = kDefaultFontName;
    m_content.IsLockHeight = true;
    // Dropping the rows destroys their runs, so pointers taken from getRowElement's contents are
    // no longer usable.
    m_rows.clear();
}

void RbfParser::parseRbf(const std::string& content)
{
    clearAllData();
    parseRbfContent(content);
    layOut();
}

void RbfParser::reParse()
{
    if (m_content.text.empty())
        return;
    m_rows.clear();
    layOut();
}

void RbfParser::layOut()
{
    parseElements2Row(tansformReturnToElement(parseRbfText2Elment(m_content.text)));
}

// Attributes

void RbfParser::parseRbfContent(const std::string& content)
{
    size_t start = 0;
    for (;;) {
        size_t caret = content.find('^', start);
        // Each '^' ends a segment, and the pieces before the first '^' and after the last are
        // parsed too; "a^^b" gives "a", "" and "b", and the empty piece matches no key.
        parseAttribute2Content(content.substr(start, caret == std::string::npos ? std::string::npos : caret - start));
        if (caret == std::string::npos)
            break;
        start = caret + 1;
    }
}

void RbfParser::parseAttribute2Content(const std::string& attribute)
{
    // The first key found anywhere in the segment decides.
    if (attribute.find("$LockWidth$") != std::string::npos)
        m_content.lockWidth = parseIntAttr(attribute);
    else if (attribute.find("$LockHeight$") != std::string::npos)
        m_content.lockHeight = parseIntAttr(attribute);
    else if (attribute.find("$IsLockHeight$") != std::string::npos)
        m_content.IsLockHeight = parseBoolAttr(attribute);
    else if (attribute.find("$RowSpace$") != std::string::npos)
        m_content.rowSpace = parseIntAttr(attribute);
    else if (attribute.find("$FontName$") != std::string::npos)
        m_content.fontName = parseStringAttr(attribute);
    else if (attribute.find("$Text$") != std::string::npos)
        m_content.text = parseStringAttr(attribute);
}

float RbfParser::parseIntAttr(const std::string& attribute)
{
    bool hasValue;
    std::string value = valueOf(attribute, hasValue);
    // A value without digits, or an attribute without '=', gives 0: "$LockWidth$=abc" sets the
    // width to 0.
    return static_cast<float>(parseDecimal(value));
}

bool RbfParser::parseBoolAttr(const std::string& attribute)
{
    bool hasValue;
    // Matching is by case-sensitive substring: "=true;" counts as true and "=True" as false.
    return valueOf(attribute, hasValue).find("true") != std::string::npos;
}

std::string RbfParser::parseStringAttr(const std::string& attribute)
{
    bool hasValue;
    // Everything after the first '=', white space included.
    return valueOf(attribute, hasValue);
}

// Runs

std::vector<std::unique_ptr<sRbText>> RbfParser::parseRbfText2Elment(const std::string& text)
{
    std::vector<std::unique_ptr<sRbText>> runs;
    PropTagFinder finder(text);
    size_t segmentStart = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        // The pos > segmentStart test keeps a tag at the very start from producing an empty run.
        // Each run reaches from its own tag to the next, so "ab<prop1>cd" gives the runs "ab" and
        // "<prop1>cd".
        if (pos > segmentStart && finder.startsPropTag(pos)) {
            runs.push_back(parseAndGenerateRbText(text.substr(segmentStart, pos - segmentStart)));
            segmentStart = pos;
        }
    }
    // This is the tail after the last tag, or the whole text when there is no tag; an empty text
    // gives no runs.
    if (segmentStart < text.size())
        runs.push_back(parseAndGenerateRbText(text.substr(segmentStart)));
    return runs;
}

std::unique_ptr<sRbText> RbfParser::parseAndGenerateRbText(const std::string& segment)
{
    // Each run starts from the defaults and the box font, and its tag overrides only the fields
    // the tag gives.
    auto run = std::make_unique<sRbText>();
    run->type = rbElementType_text;
    run->argb = kDefaultColor;
    run->fontName = m_content.fontName;
    run->fontSize = kDefaultFontSize;

    std::string tag;
    if (!segment.empty() && segment[0] == '<') {
        size_t close = segment.find('>');
        // A leading '<' with no '>' after it leaves both the tag and the text empty.
        if (close != std::string::npos) {
            tag = segment.substr(1, close - 1);
            run->text = segment.substr(close + 1);
        }
    } else {
        run->text = segment;
    }

    // The fields follow "prop" and are split at '-': colour in hex, size, font name, vertical
    // alignment, then horizontal. For "<prop FF00FF00-20>" the colour is 0xFF00FF00 and the size
    // 20, and font and alignments keep their defaults.
    size_t prop = tag.find("prop");
    if (prop == std::string::npos)
        return run;
    std::vector<std::string> fields;
    size_t start = prop + 4;
    // At most five fields are taken, and text after the fifth field's '-' is ignored; resize pads
    // missing fields with empty strings, which keep their defaults.
    while (fields.size() < 5) {
        size_t dash = tag.find('-', start);
        fields.push_back(tag.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    fields.resize(5);
    if (!fields[0].empty())
        run->argb = hexStrToUint32(fields[0]);
    if (!fields[1].empty())
        run->fontSize = static_cast<float>(parseDecimal(fields[1]));
    if (!fields[2].empty())
        run->fontName = fields[2];
    if (!fields[3].empty())
        run->vAlignment = static_cast<rbfVerticalAlignment>(parseDecimal(fields[3]));
    if (!fields[4].empty())
        run->hAlignment = static_cast<rbfHorizontalAlignment>(parseDecimal(fields[4]));
    return run;
}

unsigned int RbfParser::hexStrToUint32(const std::string& field)
{
    // Characters that are not hex digits are skipped, so "#ff0000" reads as 0x00FF0000, with alpha
    // 0. Only the last eight digits survive the shifts: "1FFFFFFFF" gives 0xFFFFFFFF.
    unsigned int value = 0;
    for (char c : field) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int digit;
        if (lower >= '0' && lower <= '9')
            digit = lower - '0';
        else if (lower >= 'a' && lower <= 'f')
            digit = lower - 'a' + 10;
        else
            continue; // blanks, and anything else that is no digit
        value = value << 4 | static_cast<unsigned int>(digit);
    }
    return value;
}

// Row breaks

size_t RbfParser::isReturnChar(const std::string& text, size_t pos)
{
    if (text[pos] == '\n')
        return 1;
    // The two characters '/' and 'n' count as a break, as does a line feed; a '/' at the very end
    // is plain text.
    if (text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == 'n')
        return 2;
    return 0;
}

// Copies every style field; size is left for element2Row to fill in.
std::unique_ptr<sRbText> RbfParser::generateRbtextByElement(const sRbText* style, const std::string& text)
{
    auto run = std::make_unique<sRbText>();
    run->type = rbElementType_text;
    run->text = text;
    run->argb = style->argb;
    run->fontName = style->fontName;
    run->fontSize = style->fontSize;
    run->hAlignment = style->hAlignment;
    run->vAlignment = style->vAlignment;
    return run;
}

std::vector<std::unique_ptr<sRbText>> RbfParser::tansformReturnToElement(std::vector<std::unique_ptr<sRbText>> runs)
{
    std::vector<std::unique_ptr<sRbText>> out;
    for (std::unique_ptr<sRbText>& run : runs) {
        std::vector<std::unique_ptr<sRbText>> pieces;
        std::string stretch;
        const std::string& text = run->text;
        // Each break ends the current stretch as its own run and adds a return element; carriage
        // returns are dropped, so "a\r\nb" gives "a", a break, then "b".
        for (size_t pos = 0; pos < text.size();) {
            if (size_t length = isReturnChar(text, pos)) {
                if (!stretch.empty())
                    pieces.push_back(generateRbtextByElement(run.get(), stretch));
                stretch.clear();
                auto rowBreak = std::make_unique<sRbText>();
                rowBreak->type = rbElementType_return;
                pieces.push_back(std::move(rowBreak));
                pos += length;
                continue;
            }
            if (text[pos] != '\r')
                stretch += text[pos];
            ++pos;
        }
        if (!stretch.empty())
            pieces.push_back(generateRbtextByElement(run.get(), stretch));
        // A run that yields no pieces, such as an empty text or one of only carriage returns, is
        // passed on unchanged.
        if (pieces.empty()) {
            out.push_back(std::move(run));
            continue;
        }
        for (std::unique_ptr<sRbText>& piece : pieces)
            out.push_back(std::move(piece));
    }
    return out;
}

// Rows

void RbfParser::parseElements2Row(const std::vector<std::unique_ptr<sRbText>>& elements)
{
    m_rows.clear();
    if (elements.empty())
        return;
    // A first row exists whenever there is any element, so a leading break leaves an empty first
    // row.
    auto first = std::make_unique<srbRowElement>();
    first->hAlignment = elements.front()->hAlignment;
    m_rows.push_back(std::move(first));
    float x = 0;
    for (const std::unique_ptr<sRbText>& element : elements) {
        if (element->type == rbElementType_return) {
            auto row = std::make_unique<srbRowElement>();
            // A new row starts with the height of the previous one, so an empty line between two
            // breaks keeps the line height instead of falling to 0.
            row->height = m_rows.back()->height;
            row->hAlignment = element->hAlignment;
            m_rows.push_back(std::move(row));
            x = 0;
        } else {
            // x carries across runs on the same row, so each run continues from where the last one
            // ended.
            x = element2Row(element.get(), element->text, x);
        }
    }
}

float RbfParser::element2Row(const sRbText* run, const std::string& text, float x)
{
    // Iterative: each overflow continues the rest of the run on a new row from x = 0.
    std::string rest = text;
    for (;;) {
        srbRowElement* row = m_rows.back().get();
        lark::LKSize measured(0, 0);
        size_t pos = 0;
        bool overflow = false;
        while (pos < rest.size()) {
            const size_t length = characterLength(rest, pos);
            // The font size goes through clampToInt because the measure takes whole-number sizes.
            const lark::LKSize size = m_measure(rest.substr(pos, length), run->fontName, lark::clampToInt(run->fontSize));
            const float before = x;
            x += size.width;
            // Height grows before the overflow test, so a character that moves to the next row
            // still raises this row's height.
            if (size.height > row->height)
                row->height = lark::clampToInt(size.height);
            // A character wider than the box (or any, when the width is 0 or less) goes alone on its
            // row instead of moving on for ever.
            if (x > m_content.lockWidth && before > 0) {
                // With width 100, a 20-wide character at x 90 reaches 110, so the row ends before
                // it; at x 0 the same character would stay even if it were wider than 100.
                overflow = true;
                break;
            }
            measured.width += size.width;
            if (size.height > measured.height)
                measured.height = size.height;
            pos += length;
        }
        // The whole rest fits. The last run placed on a row sets the row's alignment, and the
        // returned x is where the next run continues.
        if (!overflow) {
            row->hAlignment = run->hAlignment;
            auto copy = generateRbtextByElement(run, rest);
            copy->size = measured;
            row->elements.push_back(std::move(copy));
            return x;
        }
        // The head is empty when the first character already overflows because x was past 0 from
        // earlier runs; it is still added, with zero width.
        auto head = generateRbtextByElement(run, rest.substr(0, pos));
        head->size = measured;
        row->elements.push_back(std::move(head));
        auto next = std::make_unique<srbRowElement>();
        next->hAlignment = run->hAlignment;
        m_rows.push_back(std::move(next));
        rest.erase(0, pos);
        // On the new row x is 0, so at least one character is taken before any overflow, and the
        // loop ends.
        x = 0;
    }
}
