/*
 * Measures and draws UTF-8 text with FreeType, finding fonts through fontconfig or along the
 * game's search paths. A process-wide FontLibrary turns a font name and pixel size into a
 * FontChain: the primary face first, then the default and fallback faces. It caches name lookups
 * and keeps a bounded, least-recently-used set of open faces. The text is decoded to code points
 * and each one is mapped to the first face that has it. The glyphs are split into paragraphs at
 * "\n" and word-wrapped greedily; the same wrap is used for measuring and for drawing. Rendering
 * fills coverage masks for the fill and an optional stroke, derives a blurred shadow from both,
 * and composites them into RGBA pixels. The library mutex must be held for a whole call, because a
 * later face lookup may close a face that an earlier chain still points to.
 */
#include "platform/TextRenderer.h"

#include "base/LKFileUtils.h"
#include "platform/ImageDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace lark {

namespace {

// Requests whose size is zero, negative or above this fail before any font work is done.
constexpr int kMaxFontSize = 4096;
// This limit and the next two are passed to finiteOr, which clamps style values into plus or minus
// the limit.
constexpr float kMaxStrokeSize = 1024.0f;
constexpr float kMaxShadowBlur = 1024.0f;
constexpr float kMaxOffset = 16384.0f;
// Faces stay open between labels; this many sizes and fonts are kept.
constexpr size_t kMaxCachedFaces = 32;
// Looked up through findNamedFont first; the generic "sans-serif" match is used only when this
// family is not found.
constexpr const char* kDefaultFamily = "DejaVu Sans";
// Carries the Chinese, Japanese and Korean characters that the default family lacks.
constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";
// The shadow a context draws when only offset and blur are given: black at a third of full alpha.
constexpr float kShadowAlpha = 1.0f / 3.0f;

// Identifies one face as a file path plus the face index inside a collection file; equality
// decides face-cache hits.
struct FontFile {
    std::string path;
    int index = 0;
    bool operator==(const FontFile& other) const { return index == other.index && path == other.path; }
};

// When no face in the chain has the character, face stays the first face and index stays 0, so
// glyph 0 of that face is loaded and its advance is used.
struct Glyph {
    char32_t codepoint;
    FT_Face face;
    FT_UInt index;
    FT_Pos advance; // 26.6
};

// The faces serving one text: the named or default font first, then the fallbacks in order.
struct FontChain {
    std::vector<FT_Face> faces;
    FT_Pos ascender = 0; // 26.6, of the first face
    // Ascender minus descender (the descender is negative), in 26.6.
    FT_Pos lineHeight = 0;
};

class FontLibrary {
public:
    // A function-local static, so it is built once, on the first call, with thread-safe
    // initialisation.
    static FontLibrary& shared()
    {
        static FontLibrary library;
        return library;
    }

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Held for a whole measure or render: the faces it hands out stay open until it is released.
    std::mutex mutex;

    FT_Library library() const { return m_library; }

    // Tries, in order, the named font through fontconfig (by its base name), the same name as a
    // shipped file, and then the default font. The default and fallback faces are then appended
    // when they are not already in the chain. For example, "fonts/Foo.ttf" is looked up as "Foo".
    // Returns false when FreeType failed to start or no primary face opens.
    bool chainFor(const char* fontName, int size, FontChain& chain)
    {
        if (!m_library)
            return false;
        chain.faces.clear();
        FT_Face primary = nullptr;
        if (fontName && *fontName) {
            if (std::optional<FontFile> named = findNamedFont(baseName(fontName)))
                primary = face(*named, size);
            if (!primary)
                primary = bundleFace(fontName, size);
        }
        const std::optional<FontFile>& fallbackDefault = defaultFont();
        if (!primary && fallbackDefault)
            primary = face(*fallbackDefault, size);
        if (!primary)
            return false;
        chain.faces.push_back(primary);
        // face() returns the cached pointer for an identical file and size, so the pointer
        // comparison drops a font that is already the primary.
        for (const std::optional<FontFile>* file : { &fallbackDefault, &fallbackFont() }) {
            if (!*file)
                continue;
            FT_Face extra = face(**file, size);
            if (extra && std::find(chain.faces.begin(), chain.faces.end(), extra) == chain.faces.end())
                chain.faces.push_back(extra);
        }
        // Metrics come from the primary face only. A non-positive height falls back to the pixel
        // size; for example, size 20 gives 1280 in 26.6.
        const FT_Size_Metrics& metrics = primary->size->metrics;
        chain.ascender = metrics.ascender;
        chain.lineHeight = metrics.ascender - metrics.descender;
        if (chain.lineHeight <= 0)
            chain.lineHeight = static_cast<FT_Pos>(size) * 64;
        return true;
    }

private:
    // lastUse is a stamp from m_clock, and the smallest stamp is evicted first.
    struct CachedFace {
        FontFile file;
        int size;
        FT_Face face;
        unsigned long lastUse;
    };

    // A failed FreeType start leaves m_library null, so every chain request then fails. A null
    // m_config only disables fontconfig lookups; shipped files still open.
    FontLibrary()
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        m_config = FcInitLoadConfigAndFonts();
    }

    // Faces are closed before the library that created them.
    ~FontLibrary()
    {
        for (CachedFace& cached : m_faces)
            FT_Done_Face(cached.face);
        if (m_library)
            FT_Done_FreeType(m_library);
        if (m_config)
            FcConfigDestroy(m_config);
        // Fontconfig's own caches live until this; nothing else in the process uses it.
        FcFini();
    }

    // Strips the directory before the extension, so a dot inside a directory name is not taken as
    // the extension. For example, "fonts/My Font.ttf" becomes "My Font".
    static std::string baseName(const char* fontName)
    {
        std::string name(fontName);
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name.erase(dot);
        return name;
    }

    // Checks every value of the object, since a font can carry several family names. The
    // comparison ignores case.
    static bool patternNames(FcPattern* pattern, const char* object, const std::string& name)
    {
        FcChar8* value = nullptr;
        for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
            if (strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0)
                return true;
        }
        return false;
    }

    // A pattern without an index is taken as face 0.
    static std::optional<FontFile> fileOf(FcPattern* pattern)
    {
        FcChar8* path = nullptr;
        if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path)
            return std::nullopt;
        int index = 0;
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        return FontFile { reinterpret_cast<const char*>(path), index };
    }

    // Fontconfig substitutes freely; the answer counts only when it is the font asked for.
    std::optional<FontFile> matchFamily(const std::string& name, bool exact)
    {
        if (!m_config || name.empty())
            return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return std::nullopt;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(m_config, pattern, &result);
        // FcFontMatch returns a new pattern, so the request pattern can be freed here; the match
        // is freed below.
        FcPatternDestroy(pattern);
        std::optional<FontFile> file;
        if (match && (!exact || patternNames(match, FC_FAMILY, name)))
            file = fileOf(match);
        if (match)
            FcPatternDestroy(match);
        return file;
    }

    // A PostScript or full name, as "DejaVuSans-Bold" or "DejaVu Sans Bold".
    std::optional<FontFile> listByName(const std::string& name, const char* object)
    {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, object, nullptr);
        std::optional<FontFile> file;
        if (pattern && objects) {
            FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()));
            if (FcFontSet* set = FcFontList(m_config, pattern, objects)) {
                for (int i = 0; i < set->nfont && !file; ++i) {
                    if (patternNames(set->fonts[i], object, name))
                        file = fileOf(set->fonts[i]);
                }
                FcFontSetDestroy(set);
            }
        }
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
        return file;
    }

    // Misses are stored as nullopt as well, so a font that is not installed costs the three
    // fontconfig queries only once per name.
    std::optional<FontFile> findNamedFont(const std::string& name)
    {
        auto found = m_named.find(name);
        if (found != m_named.end())
            return found->second;
        std::optional<FontFile> file = matchFamily(name, true);
        // Family first, then PostScript name, then full name; each later query runs only when the
        // earlier ones found nothing.
        if (!file && m_config && !name.empty())
            file = listByName(name, FC_POSTSCRIPT_NAME);
        if (!file && m_config && !name.empty())
            file = listByName(name, FC_FULLNAME);
        m_named.emplace(name, file);
        return file;
    }

    // Resolved once. The reference points at a member, so it stays valid for the library's
    // lifetime.
    const std::optional<FontFile>& defaultFont()
    {
        if (!m_defaultLooked) {
            m_defaultLooked = true;
            m_default = findNamedFont(kDefaultFamily);
            if (!m_default)
                m_default = matchFamily("sans-serif", false);
        }
        return m_default;
    }

    const std::optional<FontFile>& fallbackFont()
    {
        if (!m_fallbackLooked) {
            m_fallbackLooked = true;
            m_fallback = findNamedFont(kFallbackFamily);
        }
        return m_fallback;
    }

    // A font file shipped with the game, found along the search paths.
    FT_Face bundleFace(const char* fontName, int size)
    {
        LKFileUtils* utils = LKFileUtils::sharedFileUtils();
        const std::string path = utils->fullPathForFilename(fontName);
        if (path.empty() || !utils->isAbsolutePath(path) || !utils->isFileExist(path))
            return nullptr;
        return face(FontFile { path, 0 }, size);
    }

    // Faces are cached by file and pixel size. Every call advances the clock, so a hit becomes the
    // newest entry. A file that fails to open or size is not cached and is tried again on the next
    // call. Passing 0 as the width to FT_Set_Pixel_Sizes makes the width follow the height.
    FT_Face face(const FontFile& file, int size)
    {
        ++m_clock;
        for (CachedFace& cached : m_faces) {
            if (cached.size == size && cached.file == file) {
                cached.lastUse = m_clock;
                return cached.face;
            }
        }
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, file.path.c_str(), file.index, &face) != 0)
            return nullptr;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        if (m_faces.size() >= kMaxCachedFaces) {
            // The faces of the text in hand were used last, so they are never the ones to go.
            auto oldest = std::min_element(m_faces.begin(), m_faces.end(),
                [](const CachedFace& a, const CachedFace& b) { return a.lastUse < b.lastUse; });
            FT_Done_Face(oldest->face);
            m_faces.erase(oldest);
        }
        m_faces.push_back(CachedFace { file, size, face, m_clock });
        return face;
    }

    FT_Library m_library = nullptr;
    FcConfig* m_config = nullptr;
    // Keyed by the name as requested, after baseName.
    std::unordered_map<std::string, std::optional<FontFile>> m_named;
    std::optional<FontFile> m_default;
    std::optional<FontFile> m_fallback;
    bool m_defaultLooked = false;
    bool m_fallbackLooked = false;
    std::vector<CachedFace> m_faces;
    unsigned long m_clock = 0;
};

// Ill-formed sequences become U+FFFD, one per byte.
void decodeUtf8(const char* text, std::u32string& out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
    out.clear();
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        char32_t codepoint = 0xFFFD;
        size_t count = 1;
        size_t need = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            codepoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            need = 1;
            codepoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            need = 2;
            codepoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            need = 3;
            codepoint = lead & 0x07;
            minimum = 0x10000;
        }
        if (lead >= 0x80) {
            // Requires need more bytes before the end of the text; a sequence cut short is
            // rejected.
            bool valid = need > 0 && length - i > need;
            for (size_t k = 1; valid && k <= need; ++k) {
                if ((bytes[i + k] & 0xC0) != 0x80)
                    valid = false;
                else
                    codepoint = (codepoint << 6) | (bytes[i + k] & 0x3F);
            }
            // Rejects overlong forms (values below minimum), values past U+10FFFF and surrogates.
            // On rejection count stays 1, so only the lead byte is consumed and each following
            // continuation byte becomes its own U+FFFD. For example, C0 80 gives two replacement
            // characters.
            if (valid && codepoint >= minimum && codepoint <= 0x10FFFF
                && (codepoint < 0xD800 || codepoint > 0xDFFF))
                count = need + 1;
            else
                codepoint = 0xFFFD;
        }
        out.push_back(codepoint);
        i += count;
    }
}

bool isSpace(char32_t c)
{
    // U+3000 is the ideographic space, so it wraps and hangs like an ASCII space.
    return c == ' ' || c == '\t' || c == 0x3000;
}

// Characters of scripts written without spaces: a line may break on either side of them.
bool isIdeographic(char32_t c)
{
    // Breaks are allowed before and after each character in these ranges, even without spaces
    // between them.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

FT_Int32 glyphLoadFlags()
{
    // Skips embedded bitmaps so stroking always gets an outline, and uses light hinting. Shaping
    // and drawing share these flags, so the measured advances match the drawn glyphs.
    return FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
}

// Looks every character up in the chain once; "\n" stays as a zero-width separator.
void shapeText(const std::u32string& text, const FontChain& chain, std::vector<Glyph>& glyphs)
{
    glyphs.clear();
    glyphs.reserve(text.size());
    for (char32_t c : text) {
        Glyph glyph { c, chain.faces.front(), 0, 0 };
        // "\n" and other control characters except tab keep glyph index 0 and advance 0.
        if (c == '\n' || (c < 0x20 && c != '\t')) {
            glyphs.push_back(glyph);
            continue;
        }
        // A tab takes the advance of one space.
        const char32_t lookup = c == '\t' ? U' ' : c;
        for (FT_Face face : chain.faces) {
            const FT_UInt index = FT_Get_Char_Index(face, lookup);
            if (index != 0) {
                glyph.face = face;
                glyph.index = index;
                break;
            }
        }
        // If loading fails the advance stays 0, and the glyph takes no width.
        if (FT_Load_Glyph(glyph.face, glyph.index, glyphLoadFlags()) == 0)
            glyph.advance = glyph.face->glyph->advance.x;
        glyphs.push_back(glyph);
    }
}

bool isControl(char32_t c)
{
    return c < 0x20 && c != '\t';
}

// A half-open range of glyph indexes with its width in 26.6, as breakLines computed it.
struct Line {
    size_t begin;
    size_t end;
    FT_Pos width; // 26.6
};

// Greedy word wrap of glyphs [begin, end) within maxWidth (26.6). Spaces at a break hang past the
// edge and are dropped; a word wider than a line breaks between characters.
void breakLines(
    const std::vector<Glyph>& glyphs, size_t begin, size_t end, FT_Pos maxWidth, std::vector<Line>& lines)
{
    // Marks "no break opportunity seen yet on this line".
    const size_t none = std::numeric_limits<size_t>::max();
    size_t lineStart = begin;
    FT_Pos width = 0;
    FT_Pos contentWidth = 0; // up to the last character that is not a space
    size_t breakAt = none;
    FT_Pos widthAtBreak = 0;
    for (size_t i = begin; i < end; ++i) {
        const Glyph& glyph = glyphs[i];
        // Spaces and controls widen the line but never start a break or trigger a wrap themselves.
        if (isSpace(glyph.codepoint) || isControl(glyph.codepoint)) {
            width += glyph.advance;
            continue;
        }
        // A break may fall before a character that follows a space, or on either side of an
        // ideograph. Only positions past the line start count.
        if (i > lineStart) {
            const char32_t previous = glyphs[i - 1].codepoint;
            if (isSpace(previous) || isIdeographic(previous) || isIdeographic(glyph.codepoint)) {
                breakAt = i;
                widthAtBreak = contentWidth;
            }
        }
        // A line must already hold a visible character before it can wrap. This way a glyph wider
        // than maxWidth still takes a line of its own and the loop keeps moving. Example at
        // maxWidth 100 px, with 30 px letters and a 10 px space: in "ab cd", d would reach 130, so
        // [a, b, space] becomes the first line with width 60 and "cd" starts the next.
        if (i > lineStart && contentWidth > 0 && width + glyph.advance > maxWidth) {
            size_t next = i;
            if (breakAt != none && breakAt > lineStart) {
                lines.push_back(Line { lineStart, breakAt, widthAtBreak });
                next = breakAt;
            } else {
                // With no break opportunity on the line, it is cut just before the glyph that
                // overflows.
                lines.push_back(Line { lineStart, i, contentWidth });
            }
            // Spaces after a break are dropped, so the next line never starts with one.
            while (next < end && isSpace(glyphs[next].codepoint))
                ++next;
            lineStart = next;
            width = 0;
            contentWidth = 0;
            breakAt = none;
            // The loop's ++i resumes at next. When the break lies behind i, the glyphs after it
            // are walked again to rebuild the width and the break points.
            i = next - 1;
            continue;
        }
        width += glyph.advance;
        contentWidth = width;
    }
    // Always pushed, so an empty paragraph still yields one empty line that takes a line height.
    lines.push_back(Line { lineStart, end, width });
}

// Calls visit(paragraphBegin, paragraphEnd) for each "\n"-separated run of glyphs.
template <typename Visit> void forEachParagraph(const std::vector<Glyph>& glyphs, Visit&& visit)
{
    size_t start = 0;
    // Runs one past the end so the text after the last "\n" is visited. "a\nb" visits (0,1) and
    // (2,3); empty text visits (0,0), and a trailing "\n" adds a final empty paragraph.
    for (size_t i = 0; i <= glyphs.size(); ++i) {
        if (i == glyphs.size() || glyphs[i].codepoint == '\n') {
            visit(start, i);
            start = i + 1;
        }
    }
}

FT_Pos unlimitedOr(int side)
{
    // A side of zero or less means unlimited: 2^31 pixels in 26.6, beyond any positive int side.
    return side > 0 ? static_cast<FT_Pos>(side) * 64 : static_cast<FT_Pos>(2147483648LL) * 64;
}

void measureGlyphs(const std::vector<Glyph>& glyphs, const FontChain& chain, int boxWidth, int boxHeight,
    long long& width, long long& height)
{
    const FT_Pos maxWidth = unlimitedOr(boxWidth);
    const FT_Pos maxHeight = unlimitedOr(boxHeight);
    // Counts whole lines only, at least one. For example, a 50 px box with 23.5 px lines (3200 /
    // 1504) fits 2. The cap applies inside each paragraph.
    const size_t linesThatFit = static_cast<size_t>(std::max<FT_Pos>(1, maxHeight / chain.lineHeight));
    FT_Pos widest = 0;
    FT_Pos total = 0;
    std::vector<Line> lines;
    forEachParagraph(glyphs, [&](size_t begin, size_t end) {
        lines.clear();
        breakLines(glyphs, begin, end, maxWidth, lines);
        const size_t count = std::min(lines.size(), linesThatFit);
        for (size_t i = 0; i < count; ++i)
            widest = std::max(widest, lines[i].width);
        total += static_cast<FT_Pos>(count) * chain.lineHeight;
    });
    // Rounds up to whole pixels; for example, 1281 in 26.6 becomes 21.
    width = (widest + 63) / 64;
    height = (total + 63) / 64;
}

float finiteOr(float value, float fallback, float limit)
{
    // NaN and infinities take the fallback; everything else is clamped to plus or minus the limit.
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, -limit, limit);
}

unsigned char colourByte(float value)
{
    // Rounds to the nearest byte; for example, 0.5 becomes 128.
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// A coverage mask the size of the bitmap; glyphs are drawn into it as the union of their shapes.
struct Mask {
    int width;
    int height;
    std::vector<unsigned char> cover;

    Mask(int w, int h)
        : width(w)
        , height(h)
        , cover(static_cast<size_t>(w) * h, 0)
    {
    }

    // left and top are bitmap positions of the glyph's top-left pixel. Pixels outside the mask are
    // clipped one by one. The signed row offset keeps a negative pitch working.
    void draw(const FT_Bitmap& bitmap, int left, int top)
    {
        const int rows = static_cast<int>(bitmap.rows);
        const int columns = static_cast<int>(bitmap.width);
        for (int y = 0; y < rows; ++y) {
            const int row = top + y;
            if (row < 0 || row >= height)
                continue;
            const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            unsigned char* target = cover.data() + static_cast<size_t>(row) * width;
            for (int x = 0; x < columns; ++x) {
                const int column = left + x;
                if (column < 0 || column >= width)
                    continue;
                unsigned value = 0;
                // A mono bitmap packs eight pixels per byte, most significant bit first. Pixel
                // modes other than mono and gray give 0 and are skipped.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = source[x];
                if (value == 0)
                    continue;
                const unsigned old = target[column];
                // Combines as old + v - old·v/255, so overlapping glyphs never exceed full
                // coverage. For example, 128 and 128 give 256 - 64 = 192.
                target[column] = static_cast<unsigned char>(old + value - (old * value + 127) / 255);
            }
        }
    }
};

// Three box passes per axis approximate a Gaussian of the given deviation; outside the bitmap is clear.
void blur(std::vector<float>& values, int width, int height, float sigma)
{
    // The ideal box width for three passes is sqrt(12σ²/3 + 1). For σ = 2 that is sqrt(17) ≈ 4.12,
    // giving a radius of round(1.56) = 2, a box 5 wide.
    const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
    int radius = static_cast<int>(std::lround((ideal - 1.0f) / 2.0f));
    radius = std::min(radius, std::max(width, height));
    if (radius <= 0)
        return;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    // Each row or column is copied out first because the pass writes its results back into values
    // in place.
    std::vector<float> line(static_cast<size_t>(std::max(width, height)));
    auto pass = [&](size_t start, size_t step, int count) {
        for (int i = 0; i < count; ++i)
            line[i] = values[start + i * step];
        float sum = 0.0f;
        // A sliding-window sum: it starts with the first radius samples, then each step adds the
        // sample radius ahead and drops the one radius + 1 behind. Because the divisor is always
        // the full box width, samples beyond the edges count as zero.
        for (int i = 0; i < radius && i < count; ++i)
            sum += line[i];
        for (int i = 0; i < count; ++i) {
            if (i + radius < count)
                sum += line[i + radius];
            if (i - radius - 1 >= 0)
                sum -= line[i - radius - 1];
            values[start + i * step] = sum * scale;
        }
    };
    // Each round blurs every row and then every column.
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y)
            pass(static_cast<size_t>(y) * width, 1, width);
        for (int x = 0; x < width; ++x)
            pass(static_cast<size_t>(x), static_cast<size_t>(width), height);
    }
}

struct Placement {
    int width; // bitmap
    int height;
    int textLeft; // the drawing rectangle, in rows and columns of the bitmap
    int textTop;
    int rectWidth;
    int rectHeight;
};

// Draws every line that fits the rectangle (the first line always) into the masks.
void drawGlyphs(const std::vector<Glyph>& glyphs, const FontChain& chain, const Placement& place,
    unsigned char align, FT_Stroker stroker, Mask& fill, Mask* stroke)
{
    // The low nibble is the horizontal alignment: 2 aligns right, 3 centres, and any other value
    // aligns left.
    const int horizontal = align & 0x0F;
    const FT_Pos rectWidth = static_cast<FT_Pos>(place.rectWidth) * 64;
    const FT_Pos bottom = (static_cast<FT_Pos>(place.textTop) + place.rectHeight) * 64;
    FT_Pos lineTop = static_cast<FT_Pos>(place.textTop) * 64;
    bool first = true;
    std::vector<Line> lines;
    forEachParagraph(glyphs, [&](size_t begin, size_t end) {
        lines.clear();
        // Lines are broken again at the drawing rectangle's width, not at the caller's box width.
        breakLines(glyphs, begin, end, rectWidth, lines);
        for (const Line& line : lines) {
            // Once a line would cross the bottom, lineTop stops advancing. Every later line, in
            // this paragraph or the next, then fails the same test, so nothing more is drawn.
            if (!first && lineTop + chain.lineHeight > bottom)
                return;
            first = false;
            FT_Pos x = static_cast<FT_Pos>(place.textLeft) * 64;
            if (horizontal == 2)
                x += rectWidth - line.width;
            else if (horizontal == 3)
                x += (rectWidth - line.width) / 2;
            // Each baseline sits on a whole pixel row, with the ascender rounded down.
            const int baseline = static_cast<int>((lineTop + chain.ascender) / 64);
            for (size_t i = line.begin; i < line.end; ++i) {
                const Glyph& glyph = glyphs[i];
                // Rounds the pen position to the nearest pixel before it advances.
                const int originX = static_cast<int>((x + 32) >> 6);
                x += glyph.advance;
                if (isSpace(glyph.codepoint) || isControl(glyph.codepoint))
                    continue;
                if (FT_Load_Glyph(glyph.face, glyph.index, glyphLoadFlags()) != 0)
                    continue;
                FT_GlyphSlot slot = glyph.face->glyph;
                // Stroking must happen before FT_Render_Glyph below, which turns the slot's
                // outline into a bitmap.
                if (stroke && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                    FT_Glyph outline = nullptr;
                    if (FT_Get_Glyph(slot, &outline) == 0) {
                        // The destroy arguments make each call replace outline with its result, so
                        // the single FT_Done_Glyph below frees whichever glyph outline ends up
                        // holding.
                        if (FT_Glyph_Stroke(&outline, stroker, 1) == 0
                            && FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                            const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(outline);
                            stroke->draw(bitmap->bitmap, originX + bitmap->left, baseline - bitmap->top);
                        }
                        FT_Done_Glyph(outline);
                    }
                }
                if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
                    fill.draw(slot->bitmap, originX + slot->bitmap_left, baseline - slot->bitmap_top);
            }
            lineTop += chain.lineHeight;
        }
    });
}

bool measureTextOrThrow(const char* text, const char* fontName, int fontSize, int boxWidth, int boxHeight,
    int& width, int& height)
{
    // The lock is held until return, covering the chain and every face it uses.
    if (!text || fontSize <= 0 || fontSize > kMaxFontSize)
        return false;
    FontLibrary& library = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(library.mutex);
    FontChain chain;
    if (!library.chainFor(fontName, fontSize, chain))
        return false;
    std::u32string codepoints;
    decodeUtf8(text, codepoints);
    std::vector<Glyph> glyphs;
    shapeText(codepoints, chain, glyphs);
    long long w = 0;
    long long h = 0;
    measureGlyphs(glyphs, chain, boxWidth, boxHeight, w, h);
    // Sizes that do not fit in an int fail rather than being cut short.
    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool renderTextOrThrow(const char* text, int boxWidth, int boxHeight, unsigned char align,
    const TextStyle& style, TextBitmap& out)
{
    if (!text || style.fontSize <= 0 || style.fontSize > kMaxFontSize)
        return false;
    FontLibrary& library = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(library.mutex);
    FontChain chain;
    if (!library.chainFor(style.fontName, style.fontSize, chain))
        return false;
    std::u32string codepoints;
    decodeUtf8(text, codepoints);
    std::vector<Glyph> glyphs;
    shapeText(codepoints, chain, glyphs);
    long long textWidth = 0;
    long long textHeight = 0;
    measureGlyphs(glyphs, chain, boxWidth, boxHeight, textWidth, textHeight);

    // Vertical start within the box.
    long long start = 0;
    // The high nibble is the vertical alignment: 1 keeps the text at the top, 3 centres it, and
    // any other value puts it at the bottom. For example, a 100 px box with 40 px of text centred
    // starts at 30. A box no taller than the text always starts at 0.
    if (boxHeight > textHeight) {
        const int vertical = align >> 4;
        if (vertical == 3)
            start = static_cast<long long>((boxHeight - textHeight) * 0.5);
        else if (vertical != 1)
            start = boxHeight - textHeight;
    }

    // Even sizes, at least one pixel more than the text, then room for the stroke and the shadow.
    const long long width = boxWidth > 0 && boxWidth > textWidth ? boxWidth : textWidth;
    const long long height = boxHeight > 0 && boxHeight > textHeight ? boxHeight : textHeight;
    // For example, 21 becomes 22 and 20 also becomes 22.
    long long bitmapWidth = 2 * (width / 2) + 2;
    long long bitmapHeight = 2 * (height / 2) + 2;
    const float strokeSize
        = style.stroke ? std::max(0.0f, finiteOr(style.strokeSize, 0.0f, kMaxStrokeSize)) : 0.0f;
    const float offsetX = finiteOr(style.shadowOffsetX, 0.0f, kMaxOffset);
    const float offsetY = finiteOr(style.shadowOffsetY, 0.0f, kMaxOffset);
    // Rounds up; for example, 2.5 becomes 3.
    const int strokePad = static_cast<int>(std::ceil(strokeSize));
    int padX = strokePad;
    int padY = strokePad;
    if (style.shadow) {
        // The offset is truncated, so 3.7 pads 3 pixels. Without a shadow, only the stroke sets
        // the padding.
        padX = std::max(strokePad, static_cast<int>(std::fabs(offsetX)));
        padY = std::max(strokePad, static_cast<int>(std::fabs(offsetY)));
    }
    bitmapWidth += padX;
    bitmapHeight += padY;
    // Fails when isImageSizeAllowed refuses the padded size.
    if (!isImageSizeAllowed(
            static_cast<unsigned long>(bitmapWidth), static_cast<unsigned long>(bitmapHeight)))
        return false;

    Placement place;
    place.width = static_cast<int>(bitmapWidth);
    place.height = static_cast<int>(bitmapHeight);
    // The text moves away from the side its shadow falls on; the drawing origin is padY rows down.
    place.textLeft = offsetX < 0 ? padX : 0;
    // A positive Y offset casts the shadow upward (shadowDY is negated below), so the text moves
    // padY rows down to make room above it.
    place.textTop = static_cast<int>(start) + (offsetY > 0 ? padY : 0);
    place.rectWidth = place.width - padX;
    place.rectHeight = place.height - padY;

    Mask fill(place.width, place.height);
    std::optional<Mask> stroke;
    FT_Stroker stroker = nullptr;
    // If the stroker cannot be created, no stroke mask exists and the text is drawn with fill
    // only.
    if (strokeSize > 0.0f && FT_Stroker_New(library.library(), &stroker) == 0) {
        // Centred on the outline, as wide as the stroke size; joins as a drawing context makes them.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(strokeSize * 32.0f), FT_STROKER_LINECAP_BUTT,
            FT_STROKER_LINEJOIN_MITER_VARIABLE, 10 * 0x10000);
        stroke.emplace(place.width, place.height);
    }
    drawGlyphs(glyphs, chain, place, align, stroker, fill, stroke ? &*stroke : nullptr);
    if (stroker)
        FT_Stroker_Done(stroker);

    const size_t count = static_cast<size_t>(place.width) * place.height;
    // Zero-filled, so every pixel the loop below skips stays fully transparent. The nothrow form
    // returns null instead of throwing.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[count * 4]());
    if (!pixels)
        return false;

    // The shadow is cast by everything drawn: fill and stroke together.
    std::vector<float> shadow;
    int shadowDX = 0;
    int shadowDY = 0;
    if (style.shadow) {
        shadow.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const float f = fill.cover[i] / 255.0f;
            const float s = stroke ? stroke->cover[i] / 255.0f : 0.0f;
            // The union of the two coverages, the same rule Mask::draw uses.
            shadow[i] = s + f * (1.0f - s);
        }
        const float blurAmount = std::max(0.0f, finiteOr(style.shadowBlur, 0.0f, kMaxShadowBlur));
        // The blur amount is halved to give the Gaussian deviation.
        blur(shadow, place.width, place.height, blurAmount / 2.0f);
        shadowDX = static_cast<int>(std::lround(offsetX));
        shadowDY = -static_cast<int>(std::lround(offsetY));
    }

    float fillColour[3];
    float strokeColour[3];
    for (int c = 0; c < 3; ++c) {
        // Each channel is quantised to a byte and back, and a non-finite value becomes 0.
        fillColour[c] = colourByte(finiteOr(style.fill[c], 0.0f, 1.0f)) / 255.0f;
        strokeColour[c] = colourByte(finiteOr(style.strokeColor[c], 0.0f, 1.0f)) / 255.0f;
    }
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            const size_t i = static_cast<size_t>(y) * place.width + x;
            float colour[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            if (style.shadow) {
                // Each pixel reads the shadow at its own position minus the offset, so the shadow
                // appears shifted by the offset.
                const int sx = x - shadowDX;
                const int sy = y - shadowDY;
                if (sx >= 0 && sx < place.width && sy >= 0 && sy < place.height)
                    colour[3] = shadow[static_cast<size_t>(sy) * place.width + sx] * kShadowAlpha;
            }
            // Lays one layer over the colour so far: the shadow lies at the bottom, then the fill,
            // then the stroke on top.
            const auto over = [&colour](const float* rgb, float alpha) {
                for (int c = 0; c < 3; ++c)
                    colour[c] = rgb[c] * alpha + colour[c] * (1.0f - alpha);
                colour[3] = alpha + colour[3] * (1.0f - alpha);
            };
            if (fill.cover[i])
                over(fillColour, fill.cover[i] / 255.0f);
            if (stroke && stroke->cover[i])
                over(strokeColour, stroke->cover[i] / 255.0f);
            if (colour[3] <= 0.0f)
                continue;
            unsigned char* pixel = pixels.get() + i * 4;
            for (int c = 0; c < 4; ++c)
                pixel[c] = colourByte(colour[c]);
        }
    }
    // out is written only on success; every earlier return leaves it untouched.
    out.pixels = std::move(pixels);
    out.width = static_cast<unsigned>(place.width);
    out.height = static_cast<unsigned>(place.height);
    return true;
}

} // namespace

// The working buffers are sized by the caller's box; running out of memory fails the text.
bool measureText(const char* text, const char* fontName, int fontSize, int boxWidth, int boxHeight,
    int& width, int& height)
{
    try {
        return measureTextOrThrow(text, fontName, fontSize, boxWidth, boxHeight, width, height);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// As with measureText, only std::bad_alloc becomes false.
bool renderText(const char* text, int boxWidth, int boxHeight, unsigned char align, const TextStyle& style,
    TextBitmap& out)
{
    try {
        return renderTextOrThrow(text, boxWidth, boxHeight, align, style, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Builds the shared library early, so FreeType starts and fontconfig loads its configuration here
// rather than during the first measure or render.
void prepareFonts()
{
    FontLibrary::shared();
}

} // namespace lark
