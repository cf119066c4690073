/*
 * Lays out text with a bitmap font by giving each drawn character its own sprite in a sprite
 * batch, with glyph rectangles, offsets, advances and kerning taken from a shared
 * LKBMFontConfiguration. UTF-8 input is converted to zero-terminated UTF-16 and kept twice: as the
 * original in m_sInitialString and as the laid-out form in m_sString. updateLabel rebuilds the
 * laid-out form from the original: createFontChars places the sprites, breakLines inserts line
 * feeds when a width is set and the text is placed again, and alignLines shifts each line. Each
 * sprite's tag is its character's index in the laid-out text, and collectCharacterSprites rebuilds
 * the tag-to-sprite table that every pass reads.
 */
#include "nodes/LKLabelBMFont.h"

#include "base/LKArray.h"
#include "base/LKUTF8.h"
#include "nodes/LKBMFontConfiguration.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include <algorithm>
#include <cstring>

namespace lark {

namespace {

// A one-unit, zero-terminated text used for null or undecodable input, so every stored text keeps
// its terminator.
unsigned short kEmptyText[1] = { 0 };

// Measured in the label's horizontally scaled space: with position 40, width 20, anchor 0.5 and
// scale 1, the left edge is 30. breakLines compares such edges with m_fWidth.
float leftEdge(LKSprite* sprite, float scaleX)
{
    return sprite->getPosition().x * scaleX
        - sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
}

float rightEdge(LKSprite* sprite, float scaleX)
{
    return sprite->getPosition().x * scaleX
        + sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
}

void append(std::vector<unsigned short>& to, const std::vector<unsigned short>& units)
{
    to.insert(to.end(), units.begin(), units.end());
}

} // namespace

LKLabelBMFont* LKLabelBMFont::create()
{
    LKLabelBMFont* label = new LKLabelBMFont();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LKLabelBMFont* LKLabelBMFont::create(const char* str, const char* fntFile)
{
    return create(str, fntFile, kLKLabelAutomaticWidth, kLKTextAlignmentLeft, LKPointZero);
}

LKLabelBMFont* LKLabelBMFont::create(const char* str, const char* fntFile, float width)
{
    return create(str, fntFile, width, kLKTextAlignmentLeft, LKPointZero);
}

LKLabelBMFont* LKLabelBMFont::create(
    const char* str, const char* fntFile, float width, LKTextAlignment alignment)
{
    return create(str, fntFile, width, alignment, LKPointZero);
}

LKLabelBMFont* LKLabelBMFont::create(
    const char* str, const char* fntFile, float width, LKTextAlignment alignment, const LKPoint& imageOffset)
{
    LKLabelBMFont* label = new LKLabelBMFont();
    if (label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// Cached configurations that labels have retained stay alive.
void LKLabelBMFont::purgeCachedData()
{
    FNTConfigRemoveCache();
}

// Both text buffers start as a lone terminator; every size() - 1 in this file relies on that
// terminator being present.
LKLabelBMFont::LKLabelBMFont()
    : m_sString(1, 0)
    , m_sInitialString(1, 0)
    , m_pAlignment(kLKTextAlignmentCenter)
    , m_fWidth(kLKLabelAutomaticWidth)
    , m_pConfiguration(nullptr)
    , m_bLineBreakWithoutSpaces(false)
    , m_uTagLimit(0)
{
}

LKLabelBMFont::~LKLabelBMFont()
{
    if (m_pConfiguration)
        m_pConfiguration->release();
}

bool LKLabelBMFont::init()
{
    return initWithString(nullptr, nullptr, kLKLabelAutomaticWidth, kLKTextAlignmentLeft, LKPointZero);
}

bool LKLabelBMFont::initWithString(const char* theString, const char* fntFile, float width,
    LKTextAlignment alignment, const LKPoint& imageOffset)
{
    LKTexture2D* texture = nullptr;
    if (fntFile && *fntFile) {
        // The font is loaded before anything else changes, so a missing or damaged font fails
        // initialisation and leaves the label untouched.
        LKBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
        if (!configuration)
            return false;
        // Retaining before releasing keeps the configuration alive when it is the one the label
        // already holds.
        configuration->retain();
        if (m_pConfiguration)
            m_pConfiguration->release();
        m_pConfiguration = configuration;
        m_sFntFile = fntFile;
        texture = LKTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName().c_str());
    } else {
        // Without a font, an empty texture gives the batch something to initialise with;
        // createFontChars then draws nothing, because there is no configuration.
        texture = new LKTexture2D();
        texture->autorelease();
    }

    if (!theString)
        theString = "";
    if (!LKSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(theString))))
        return false;

    m_fWidth = width;
    m_pAlignment = alignment;
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = lkWHITE;
    m_cascadeOpacityEnabled = true;
    m_cascadeColorEnabled = true;
    m_obContentSize = LKSizeZero;
    // Sprites created later take this setting in createFontChars.
    m_bOpacityModifyRGB = getTextureAtlas()->getTexture()->hasPremultipliedAlpha();
    // The node's own change: there is nothing to lay out yet.
    LKSpriteBatchNode::setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_tImageOffset = imageOffset;
    // true stores the text as the original and runs the full layout.
    setString(theString, true);
    return true;
}

// Text

void LKLabelBMFont::setString(const char* newString)
{
    setString(newString, true);
}

void LKLabelBMFont::setString(const char* newString, bool needUpdateLabel)
{
    if (!newString)
        newString = "";
    // Only a call with needUpdateLabel true changes the text that getString reports.
    if (needUpdateLabel)
        m_sInitialStringUTF8 = newString;
    // Text that is not valid UTF-8 shows as empty.
    unsigned short* units = lk_utf8_to_utf16(newString);
    setString(units ? units : kEmptyText, needUpdateLabel);
    delete[] units;
}

void LKLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel)
{
    const unsigned short* units = newString ? newString : kEmptyText;
    // true writes the original text and lays it out from scratch; false writes the laid-out text
    // and only places sprites for it.
    std::vector<unsigned short>& text = needUpdateLabel ? m_sInitialString : m_sString;
    // updateLabel passes m_sInitialString's own buffer, and skipping the copy avoids assigning a
    // vector's contents onto itself. The +1 copies the terminator.
    if (units != text.data())
        text.assign(units, units + lk_wcslen(units) + 1);

    // Every child is hidden first and createFontChars shows only the sprites it uses, so
    // characters left over from a longer earlier text disappear.
    if (m_pChildren) {
        LKObject* child = nullptr;
        LKARRAY_FOREACH(m_pChildren, child)
        {
            if (!child)
                break;
            static_cast<LKNode*>(child)->setVisible(false);
        }
    }

    if (needUpdateLabel)
        updateLabel();
    else
        createFontChars();
}

const char* LKLabelBMFont::getString()
{
    return m_sInitialStringUTF8.c_str();
}

void LKLabelBMFont::setCString(const char* label)
{
    setString(label);
}

std::vector<unsigned short> LKLabelBMFont::getLaidOutString() const
{
    // Returns the laid-out text without its terminator.
    return std::vector<unsigned short>(m_sString.begin(), m_sString.end() - 1);
}

// Layout

void LKLabelBMFont::collectCharacterSprites()
{
    // The table is indexed by tag and sized to m_uTagLimit; entries stay null where no child has
    // that tag.
    m_characterSprites.assign(m_uTagLimit, nullptr);
    if (!m_pChildren)
        return;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_pChildren, object)
    {
        auto* child = static_cast<LKSprite*>(object);
        const int tag = child->getTag();
        // The first child with a tag is the one getChildByTag finds.
        if (tag >= 0 && static_cast<size_t>(tag) < m_uTagLimit && !m_characterSprites[tag])
            m_characterSprites[tag] = child;
    }
}

int LKLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second)
{
    // A label without a font gets no kerning.
    return m_pConfiguration ? m_pConfiguration->kerningAmount(first, second) : 0;
}

void LKLabelBMFont::createFontChars()
{
    const size_t length = m_sString.size() - 1;
    // With empty text or no font, the content size is zero and the previously hidden sprites stay
    // hidden.
    if (length == 0 || !m_pConfiguration || !m_pConfiguration->getCharacterSet()) {
        setContentSize(LKSizeZero);
        return;
    }
    // The limit never shrinks, so sprites created for a longer earlier text are still found and
    // reused.
    m_uTagLimit = std::max(m_uTagLimit, length);
    collectCharacterSprites();

    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    const std::set<unsigned int>& characterSet = *m_pConfiguration->getCharacterSet();
    const long long lineHeight = m_pConfiguration->getCommonHeight();

    // A line feed that ends the text opens no line.
    long long lines = 1;
    // "ab\ncd" gives 2 lines, while "ab\n" gives 1.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (m_sString[i] == '\n')
            ++lines;
    }
    const long long totalHeight = lineHeight * lines;
    // y is measured from the bottom: with a line height of 32 and two lines, the total is 64, the
    // first line starts at 32 and each line feed lowers the pen by 32.
    long long nextFontPositionY = lineHeight * (lines - 1);
    long long nextFontPositionX = 0;
    long long longestLine = 0;
    // Stands for no previous character in the first kerning lookup.
    unsigned short prev = 0xFFFF;
    const lkBMFontDef* last = nullptr;
    LKTexture2D* texture = getTextureAtlas() ? getTextureAtlas()->getTexture() : nullptr;

    for (size_t i = 0; i < length; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextFontPositionX = 0;
            nextFontPositionY -= lineHeight;
            continue;
        }
        // Characters absent from the font get no sprite and do not move the pen.
        if (characterSet.find(c) == characterSet.end())
            continue;
        const lkBMFontDef* definition = m_pConfiguration->definitionForCharacter(c);
        if (!definition)
            continue;

        const int kerning = kerningAmountForFirst(prev, c);
        // The glyph rectangle is converted from pixels to points, and the image offset is then
        // added in points.
        LKRect rect(definition->rectX / scale, definition->rectY / scale, definition->rectWidth / scale,
            definition->rectHeight / scale);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        // The sprite tagged i is reused, which keeps each sprite's tag equal to its character's
        // index.
        LKSprite* sprite = m_characterSprites[i];
        if (sprite) {
            sprite->setVisible(true);
        } else {
            sprite = new LKSprite();
            sprite->initWithTexture(texture, rect);
            addChild(sprite, static_cast<int>(i), static_cast<int>(i));
            // Success is checked through the parent. After release, a sprite that was added is
            // owned by the batch alone.
            const bool added = sprite->getParent() == this;
            sprite->release();
            if (added) {
                m_characterSprites[i] = sprite;
                sprite->setOpacityModifyRGB(m_bOpacityModifyRGB);
                // Colour first: opacity may alter the colour when it modifies it.
                sprite->updateDisplayedColor(m_displayedColor);
                sprite->updateDisplayedOpacity(m_displayedOpacity);
            } else {
                // The batch holds no more quads: the character takes its room without a picture.
                sprite = nullptr;
            }
        }

        if (sprite) {
            sprite->setTextureRect(rect, false, rect.size);
            // The position is computed in pixels and divided by the scale: pen 0, xOffset 2, width
            // 20 and no kerning give 12 pixels, or 6 points at scale 2. Multiplying the rectangle
            // height by the scale turns it back into pixels.
            const float x = static_cast<float>(nextFontPositionX + definition->xOffset)
                + definition->rectWidth * 0.5f + static_cast<float>(kerning);
            const float y = static_cast<float>(nextFontPositionY + (lineHeight - definition->yOffset))
                - rect.size.height * 0.5f * scale;
            sprite->setPosition(LKPoint(x / scale, y / scale));
        }

        // The pen moves on even for a character whose sprite could not be added.
        nextFontPositionX += definition->xAdvance + kerning;
        prev = c;
        longestLine = std::max(longestLine, nextFontPositionX);
        last = definition;
    }

    float width = static_cast<float>(longestLine);
    // A last glyph wider than its advance widens the label: with advance 18 and width 20, 2 is
    // added.
    if (last && last->xAdvance < last->rectWidth)
        width = static_cast<float>(longestLine) + last->rectWidth - last->xAdvance;
    setContentSize(LKSize(width / scale, static_cast<float>(totalHeight) / scale));
}

void LKLabelBMFont::updateLabel()
{
    // The original is first laid out without added breaks, so breakLines measures sprite positions
    // taken from that layout.
    setString(m_sInitialString.data(), false);

    if (m_fWidth > 0) {
        std::vector<unsigned short> broken;
        breakLines(broken);
        // setString copies the text up to its terminator, so one must be added.
        broken.push_back(0);
        setString(broken.data(), false);
    }

    // Alignment works on the final layout; left alignment needs no shift.
    if (m_pAlignment != kLKTextAlignmentLeft)
        alignLines();
}

void LKLabelBMFont::breakLines(std::vector<unsigned short>& result)
{
    const std::vector<unsigned short>& text = m_sString;
    const size_t length = text.size() - 1;
    // Edges are multiplied by scaleX, so the wrap width applies to the scaled label; this is why
    // the scale setters lay the text out again.
    const float scaleX = getScaleX();
    collectCharacterSprites();

    std::vector<unsigned short> word;
    result.reserve(length + length / 4 + 1);
    size_t i = 0;
    size_t skip = 0;
    bool startedWord = false;
    bool startedLine = false;
    float startOfWord = -1;
    float startOfLine = -1;
    bool brokeHere = false;

    // j counts the children visited and i is the position in the text, while skip adds up the tags
    // that have no sprite.
    for (unsigned int j = 0; j < getChildrenCount();) {
        // The sprite of the next character that has one.
        size_t k = 0;
        LKSprite* sprite = nullptr;
        // k counts tags without a sprite, which belong to characters the font lacks, before the
        // next character that has one.
        while (j + skip + k < m_characterSprites.size() && !(sprite = characterSprite(j + skip + k)))
            ++k;
        if (!sprite)
            break;
        skip += k;

        if (!sprite->isVisible()) {
            ++j;
            continue;
        }
        if (i >= length)
            break;
        unsigned short c = text[i];

        bool lineStartsHere = false;
        if (!startedWord) {
            startOfWord = leftEdge(sprite, scaleX);
            startedWord = true;
        }
        if (!startedLine) {
            startOfLine = startOfWord;
            startedLine = true;
            lineStartsHere = true;
        }

        // A line feed ends both the word and the line; the word is trimmed of whitespace before
        // the feed is added.
        if (c == '\n') {
            lk_utf8_trim_ws(word);
            word.push_back('\n');
            append(result, word);
            word.clear();
            startedWord = startedLine = false;
            startOfWord = startOfLine = -1;
            i += k;
            if (i >= length)
                break;
            c = text[i];
        }

        // A whitespace character ends the word, and the word goes to the result together with that
        // character.
        if (isspace_unicode(c)) {
            word.push_back(c);
            append(result, word);
            word.clear();
            startedWord = false;
            startOfWord = -1;
            ++i;
            ++j;
            brokeHere = false;
            continue;
        }

        if (rightEdge(sprite, scaleX) - startOfLine > m_fWidth) {
            if (!m_bLineBreakWithoutSpaces) {
                // Without breaking inside words, the word is kept whole and moves down: trailing
                // spaces are trimmed from the result, or the result is cleared if it holds only
                // spaces, and a line feed is added. With width 100, "hello world" whose "world"
                // ends past 100 becomes "hello\nworld".
                word.push_back(c);
                if (lk_utf8_find_last_not_char(result, ' ') != -1)
                    lk_utf8_trim_ws(result);
                else
                    result.clear();
                if (!result.empty())
                    result.push_back('\n');
                startedLine = false;
                startOfLine = -1;
                ++i;
                ++j;
                brokeHere = false;
                continue;
            }
            // A character wider than the whole width on a line of its own would break forever.
            if (!brokeHere && !(lineStartsHere && word.empty())) {
                lk_utf8_trim_ws(word);
                word.push_back('\n');
                append(result, word);
                word.clear();
                startedWord = startedLine = false;
                startOfWord = startOfLine = -1;
                brokeHere = true;
                // The same character again, now at the start of the new line.
                continue;
            }
        }

        word.push_back(c);
        ++i;
        ++j;
        brokeHere = false;
    }
    // The last word is added here; updateLabel appends the terminator.
    append(result, word);
}

void LKLabelBMFont::alignLines()
{
    const std::vector<unsigned short>& text = m_sString;
    const size_t length = text.size() - 1;
    // The width comes from the last createFontChars pass, the one that placed the broken text.
    const float labelWidth = getContentSize().width;
    collectCharacterSprites();

    size_t lineLength = 0;
    size_t i = 0;
    size_t lineNumber = 0;
    // p runs up to and including length, so the terminator closes the last line.
    for (size_t p = 0; p <= length; ++p) {
        const unsigned short c = text[p];
        if (c != '\n' && c != 0) {
            ++lineLength;
            continue;
        }
        // An empty line uses up only its line feed's tag.
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // A line whose last character has no sprite is left as it is; its units join the next line's.
        LKSprite* lastSprite = characterSprite(i + lineLength - 1 + lineNumber);
        if (!lastSprite)
            continue;

        // Assumes the sprite is anchored at its centre, so half its width reaches the right edge.
        const float lineWidth = lastSprite->getPosition().x + lastSprite->getContentSize().width / 2.0f;
        float shift = 0;
        switch (m_pAlignment) {
        case kLKTextAlignmentCenter:
            shift = labelWidth / 2.0f - lineWidth / 2.0f;
            break;
        case kLKTextAlignmentRight:
            shift = labelWidth - lineWidth;
            break;
        default:
            break;
        }
        if (shift != 0) {
            for (size_t j = 0; j < lineLength; ++j) {
                if (LKSprite* sprite = characterSprite(i + j + lineNumber)) {
                    const LKPoint& position = sprite->getPosition();
                    sprite->setPosition(LKPoint(position.x + shift, position.y));
                }
            }
        }
        i += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
}

// Settings that lay the text out again

void LKLabelBMFont::setAlignment(LKTextAlignment alignment)
{
    m_pAlignment = alignment;
    // Width, alignment, line-break mode, scale and anchor all affect layout, so each setter runs
    // updateLabel.
    updateLabel();
}

void LKLabelBMFont::setWidth(float width)
{
    m_fWidth = width;
    updateLabel();
}

void LKLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void LKLabelBMFont::setScale(float scale)
{
    LKSpriteBatchNode::setScale(scale);
    updateLabel();
}

void LKLabelBMFont::setScaleX(float scaleX)
{
    LKSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void LKLabelBMFont::setScaleY(float scaleY)
{
    LKSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void LKLabelBMFont::setAnchorPoint(const LKPoint& point)
{
    // An unchanged anchor skips the new layout.
    if (point.equals(m_obAnchorPoint))
        return;
    LKSpriteBatchNode::setAnchorPoint(point);
    updateLabel();
}

// Font

void LKLabelBMFont::setFntFile(const char* fntFile)
{
    // The same name does no work. A font or image that fails to load leaves the label unchanged,
    // because nothing is assigned before both have succeeded.
    if (!fntFile || m_sFntFile == fntFile)
        return;
    LKBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
    if (!configuration)
        return;
    LKTexture2D* texture
        = LKTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName().c_str());
    if (!texture)
        return;

    m_sFntFile = fntFile;
    // Retaining before releasing keeps the configuration alive when it is the one the label
    // already holds.
    configuration->retain();
    if (m_pConfiguration)
        m_pConfiguration->release();
    m_pConfiguration = configuration;
    setTexture(texture);
    // Places the current laid-out text again using the new font's glyphs.
    createFontChars();
}

} // namespace lark
