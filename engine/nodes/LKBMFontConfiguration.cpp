/*
 * Parses the BMFont text description of a bitmap font into glyph rectangles and metrics, kerning
 * pairs, padding, the line height and the path of the page image, and keeps a lazily created cache
 * of parsed configurations keyed by file name. initWithFNTfile reads the file through LKFileUtils
 * and passes the bytes to initWithText. initWithText walks the text line by line, picks a branch
 * from each line's leading words and pulls key=value pairs out with LineReader. Results go into
 * local tables and are swapped into the members only after the whole text has passed, so a failed
 * parse leaves a configuration's earlier state as it was. FNTConfigLoadFile checks the cache
 * before parsing, and FNTConfigRemoveCache drops the cache.
 */
#include "nodes/LKBMFontConfiguration.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "platform/LKCommon.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lark {

namespace {

// Created by the first FNTConfigLoadFile call that caches, and released and reset to null by
// FNTConfigRemoveCache, so a later load starts a fresh cache.
LKDictionary* s_configurations = nullptr;

// Labels lay text out in UTF-16 units, and kerning keys keep 16 bits of each id.
constexpr unsigned long kMaxCharacterID = 0xFFFF;
// Far beyond any real page; keeps positions and sizes well inside float precision.
constexpr float kMaxPageCoordinate = 65536.0f;
// Upper bound accepted for the common line height; the lower bound is 0.
constexpr long kMaxLineHeight = 65535;

// Reads the values of one line of a description. A value is the text from its key to the next space.
class LineReader {
public:
    // The reader only views the line, so the text it was made from must stay alive while values
    // are read; initWithText builds one per line over the loaded buffer.
    explicit LineReader(std::string_view line)
        : m_line(line)
    {
    }

    // The digits and what follows them, up to the next space; empty when the key is missing.
    std::string_view valueOf(std::string_view key) const
    {
        // The key text is matched anywhere in the line, including as the tail of a longer key. For
        // "char id=65 x=10 y=20", valueOf("x=") returns "10".
        const size_t at = m_line.find(key);
        if (at == std::string_view::npos)
            return {};
        // The value begins right after the key and ends at the next space or the end of the line;
        // a trailing tab or carriage return stays in it until copyValue trims it.
        const size_t start = at + key.size();
        size_t end = m_line.find(' ', start);
        if (end == std::string_view::npos)
            end = m_line.size();
        return m_line.substr(start, end - start);
    }

    // False when the key is missing, its value does not start with a number or lies outside the range.
    bool readInteger(std::string_view key, long low, long high, long& out, std::string& error) const
    {
        char buffer[32];
        if (!copyValue(key, buffer, sizeof(buffer), error))
            return false;
        // errno is cleared so that the ERANGE test below sees only an overflow from this call.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(buffer, &end, 10);
        // Requiring a sign or digit first rejects values that strtol would accept after leading
        // whitespace such as a tab. Anything after the digits is ignored, so "12px" reads as 12.
        if (end == buffer || (*buffer != '-' && *buffer != '+' && !isDigit(*buffer))) {
            error = "\"" + std::string(key) + "\" is not a number";
            return false;
        }
        // Both bounds are inclusive: with 0 and 65535, "0" and "65535" pass and "65536" fails. A
        // value beyond the range of long fails through ERANGE.
        if (errno == ERANGE || value < low || value > high) {
            error = "\"" + std::string(key) + "\" " + buffer + " is out of range";
            return false;
        }
        out = value;
        return true;
    }

    // Like readInteger, but a leading '.' is also allowed. The first-character test rejects
    // strtof's "inf" and "nan" spellings, and isfinite rejects any other non-finite result.
    bool readFloat(std::string_view key, float low, float high, float& out, std::string& error) const
    {
        char buffer[48];
        if (!copyValue(key, buffer, sizeof(buffer), error))
            return false;
        char* end = nullptr;
        const float value = std::strtof(buffer, &end);
        if (end == buffer || (!isDigit(*buffer) && *buffer != '-' && *buffer != '+' && *buffer != '.')) {
            error = "\"" + std::string(key) + "\" is not a number";
            return false;
        }
        if (!std::isfinite(value) || value < low || value > high) {
            error = "\"" + std::string(key) + "\" " + buffer + " is out of range";
            return false;
        }
        out = value;
        return true;
    }

    // Uses the same anywhere-in-the-line match as valueOf.
    bool has(std::string_view key) const { return m_line.find(key) != std::string_view::npos; }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Produces a NUL-terminated copy of the value, which strtol and strtof need. A key that is
    // absent and a key followed directly by a space or the line end give different messages.
    bool copyValue(std::string_view key, char* buffer, size_t capacity, std::string& error) const
    {
        if (!has(key)) {
            error = "\"" + std::string(key) + "\" is missing";
            return false;
        }
        std::string_view value = valueOf(key);
        // A carriage return of a Windows line end is not part of the number.
        while (!value.empty() && (value.back() == '\r' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.empty()) {
            error = "\"" + std::string(key) + "\" has no value";
            return false;
        }
        // A value as long as the buffer or longer is cut to capacity - 1 characters so the
        // terminator fits; with the 32-byte integer buffer, at most 31 characters are parsed.
        if (value.size() >= capacity)
            value = value.substr(0, capacity - 1);
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = 0;
        return true;
    }

    std::string_view m_line;
};

// Compares only the first prefix.size() characters. A line shorter than the prefix compares
// unequal, so empty lines match no branch.
bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// On success the configuration is autoreleased and returned; on failure it is deleted directly,
// since it was never handed out.
LKBMFontConfiguration* LKBMFontConfiguration::create(const char* FNTfile)
{
    LKBMFontConfiguration* configuration = new LKBMFontConfiguration();
    if (configuration->initWithFNTfile(FNTfile)) {
        configuration->autorelease();
        return configuration;
    }
    delete configuration;
    return nullptr;
}

LKBMFontConfiguration::LKBMFontConfiguration()
    : m_nCommonHeight(0)
    , m_pCharacterSet(nullptr)
{
}

LKBMFontConfiguration::~LKBMFontConfiguration()
{
    delete m_pCharacterSet;
}

// A null or empty name and an unreadable file return false without a log entry; only a parse
// failure is logged, with the file name and the line-numbered reason.
bool LKBMFontConfiguration::initWithFNTfile(const char* FNTfile)
{
    if (!FNTfile || !*FNTfile)
        return false;
    LKFileUtils* fileUtils = LKFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(FNTfile);
    unsigned long size = 0;
    unsigned char* data = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
    if (!data)
        return false;
    std::string error;
    // The bytes need no terminator, because initWithText takes the size and stops there or at the
    // first NUL.
    const bool parsed = initWithText(reinterpret_cast<const char*>(data), size, FNTfile, &error);
    // The buffer can be freed at once because the only text initWithText keeps, the atlas path, is
    // copied into a std::string.
    delete[] data;
    if (!parsed)
        LKLog("LKBMFontConfiguration: %s: %s", FNTfile, error.c_str());
    return parsed;
}

const lkBMFontDef* LKBMFontConfiguration::definitionForCharacter(unsigned int charID) const
{
    auto found = m_fontDefDictionary.find(charID);
    return found == m_fontDefDictionary.end() ? nullptr : &found->second;
}

// kerningKey folds both ids into one 32-bit key: first 65 and second 86 give 0x00410056.
int LKBMFontConfiguration::kerningAmount(unsigned int first, unsigned int second) const
{
    if (m_kerningDictionary.empty())
        return 0;
    auto found = m_kerningDictionary.find(kerningKey(first, second));
    return found == m_kerningDictionary.end() ? 0 : found->second;
}

bool LKBMFontConfiguration::initWithText(
    const char* text, size_t length, const char* fntFile, std::string* error)
{
    std::string problem;
    auto fail = [&](size_t lineNumber, const std::string& what) {
        if (error)
            *error = lineNumber ? "line " + std::to_string(lineNumber) + ": " + what : what;
        return false;
    };
    if (!text)
        return fail(0, "no text");

    // The text ends at the first NUL byte.
    std::string_view rest(text, length);
    const size_t nul = rest.find('\0');
    if (nul != std::string_view::npos)
        rest = rest.substr(0, nul);

    // Everything is read into fresh tables first, so a damaged description leaves nothing half set.
    std::unordered_map<unsigned int, lkBMFontDef> definitions;
    std::unordered_map<uint32_t, int> kernings;
    // Allocated on the heap because ownership passes to m_pCharacterSet on success; every failing
    // path after this goes through failAndFree, which deletes it.
    auto* characters = new std::set<unsigned int>();
    lkBMFontPadding padding;
    int lineHeight = 0;
    bool haveCommon = false;
    std::string atlasName;
    // -1 means no "pages=" has been read yet. Page ids are then bounded only by 65535; after that
    // read, they are bounded by pages - 1.
    long pages = -1;

    auto failAndFree = [&](size_t lineNumber, const std::string& what) {
        delete characters;
        return fail(lineNumber, what);
    };

    size_t lineNumber = 0;
    while (!rest.empty()) {
        ++lineNumber;
        // Lines are split on '\n' alone, so a '\r' before it stays in the line until copyValue
        // trims it. A final line without a newline is still read, and the loop ends once rest is
        // empty.
        const size_t feed = rest.find('\n');
        const std::string_view line = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        LineReader reader(line);

        // Branches are tried in order, and "chars c" has to be tested before "char", which would
        // also match the "chars count" line. Lines matching no prefix, such as "kernings count",
        // are skipped.
        if (startsWith(line, "info face")) {
            const std::string_view value = reader.valueOf("padding=");
            if (!reader.has("padding="))
                return failAndFree(lineNumber, "\"padding=\" is missing");
            // Top, right, bottom, left.
            int values[4];
            // Copied because sscanf needs a NUL-terminated string.
            const std::string copy(value);
            // All four comma-separated numbers must be present or the line fails. For
            // "padding=1,2,3,4", top is 1, right 2, bottom 3 and left 4.
            if (std::sscanf(copy.c_str(), "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]) != 4)
                return failAndFree(lineNumber, "\"padding=\" needs four numbers");
            padding.top = values[0];
            padding.right = values[1];
            padding.bottom = values[2];
            padding.left = values[3];
        } else if (startsWith(line, "common lineHeight")) {
            long value = 0;
            // lineHeight= is required on this line; pages= is optional.
            if (!reader.readInteger("lineHeight=", 0, kMaxLineHeight, value, problem))
                return failAndFree(lineNumber, problem);
            lineHeight = static_cast<int>(value);
            haveCommon = true;
            // One page is drawn; the count only bounds the page numbers below.
            if (reader.has("pages=")) {
                if (!reader.readInteger("pages=", 1, 65535, pages, problem))
                    return failAndFree(lineNumber, problem);
            }
        } else if (startsWith(line, "page id")) {
            long id = 0;
            // After "pages=2", only ids 0 and 1 pass. A page line that comes before the common
            // line is checked against 65535.
            if (!reader.readInteger("id=", 0, pages > 0 ? pages - 1 : 65535, id, problem))
                return failAndFree(lineNumber, "page " + problem);
            std::string_view name = line;
            // The name is the text between the first two quotes, or everything after the first
            // quote when there is no closing quote.
            const size_t open = line.find('"');
            if (open != std::string_view::npos) {
                const size_t close = line.find('"', open + 1);
                name = close == std::string_view::npos ? line.substr(open + 1)
                                                       : line.substr(open + 1, close - open - 1);
            }
            if (name.empty())
                return failAndFree(lineNumber, "page without a file name");
            const std::string file(name);
            // Each page line overwrites atlasName, so with several page lines the last one names
            // the image. The name is resolved relative to the description's own file.
            atlasName = LKFileUtils::sharedFileUtils()->fullPathFromRelativeFile(file.c_str(), fntFile);
        } else if (startsWith(line, "chars c")) {
            // The character count: the definitions themselves say it.
        } else if (startsWith(line, "char")) {
            lkBMFontDef definition;
            long id = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
            // Every listed key is required, and || stops at the first failure, leaving that key's
            // message in problem. Offsets and the advance must fit a short, so the casts below
            // cannot wrap.
            if (!reader.readInteger("id=", 0, static_cast<long>(kMaxCharacterID), id, problem)
                || !reader.readFloat("x=", 0, kMaxPageCoordinate, definition.rectX, problem)
                || !reader.readFloat("y=", 0, kMaxPageCoordinate, definition.rectY, problem)
                || !reader.readFloat("width=", 0, kMaxPageCoordinate, definition.rectWidth, problem)
                || !reader.readFloat("height=", 0, kMaxPageCoordinate, definition.rectHeight, problem)
                || !reader.readInteger("xoffset=", -32768, 32767, xOffset, problem)
                || !reader.readInteger("yoffset=", -32768, 32767, yOffset, problem)
                || !reader.readInteger("xadvance=", -32768, 32767, xAdvance, problem))
                return failAndFree(lineNumber, "character " + problem);
            // The page number is range-checked but not stored.
            if (reader.has("page=")) {
                long page = 0;
                if (!reader.readInteger("page=", 0, pages > 0 ? pages - 1 : 65535, page, problem))
                    return failAndFree(lineNumber, "character " + problem);
            }
            definition.charID = static_cast<unsigned int>(id);
            definition.xOffset = static_cast<short>(xOffset);
            definition.yOffset = static_cast<short>(yOffset);
            definition.xAdvance = static_cast<short>(xAdvance);
            // A later definition of the same id replaces the earlier one.
            definitions[definition.charID] = definition;
            // The set keeps ids in ascending order and collapses duplicates.
            characters->insert(definition.charID);
        } else if (startsWith(line, "kerning first")) {
            long first = 0, second = 0, amount = 0;
            if (!reader.readInteger("first=", 0, static_cast<long>(kMaxCharacterID), first, problem)
                || !reader.readInteger("second=", 0, static_cast<long>(kMaxCharacterID), second, problem)
                || !reader.readInteger("amount=", -32768, 32767, amount, problem))
                return failAndFree(lineNumber, "kerning " + problem);
            // A repeated pair replaces the earlier amount.
            kernings[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))]
                = static_cast<int>(amount);
        }
    }

    // These checks run after all lines have been read, so the common and page lines are required
    // wherever they appear in the text.
    if (!haveCommon)
        return failAndFree(0, "no \"common lineHeight\" line");
    if (atlasName.empty())
        return failAndFree(0, "no \"page id\" line");

    // Swapping hands the old tables to the locals, which free them on return.
    m_fontDefDictionary.swap(definitions);
    m_kerningDictionary.swap(kernings);
    // Members change only from here on, after every check has passed; the previous character set
    // is freed before the new one is taken.
    delete m_pCharacterSet;
    m_pCharacterSet = characters;
    m_tPadding = padding;
    m_nCommonHeight = lineHeight;
    m_sAtlasName = atlasName;
    return true;
}

// The returned pointer is not retained for the caller. The cache holds the reference, so a caller
// that needs the configuration after FNTConfigRemoveCache must retain it, as LKLabelBMFont does.
// Results that bypass the cache are only autoreleased.
LKBMFontConfiguration* FNTConfigLoadFile(const char* file)
{
    if (!file)
        return nullptr;
    // The dictionary keeps only the end of a longer key, which could name another file: such names are
    // parsed every time.
    if (std::strlen(file) > LKDictElement::kMaxKeyLength)
        return LKBMFontConfiguration::create(file);
    if (!s_configurations)
        s_configurations = new LKDictionary();
    // A hit needs the same string exactly, so "a.fnt" and "./a.fnt" are separate entries.
    if (auto* cached = static_cast<LKBMFontConfiguration*>(s_configurations->objectForKey(file)))
        return cached;
    LKBMFontConfiguration* configuration = LKBMFontConfiguration::create(file);
    // Failed loads are not cached, so the next call tries the file again.
    if (configuration)
        s_configurations->setObject(configuration, file);
    return configuration;
}

void FNTConfigRemoveCache()
{
    if (!s_configurations)
        return;
    // The pointer is reset after release so the next load creates a new dictionary.
    s_configurations->removeAllObjects();
    s_configurations->release();
    s_configurations = nullptr;
}

} // namespace lark
