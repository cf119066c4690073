/*
 * Implements filtered sprites and the baking helpers they use. A one-filter sprite switches its
 * shader program to its filter's program, and draw lets the filter set its uniforms just before
 * the single draw call. A multi-filter sprite keeps a source, either a texture with a rectangle or
 * a frame. When filters are set, it renders that source through each filter in turn into one
 * reused render texture, using a temporary one-filter sprite per pass, and then re-inits itself
 * with the last result. Baking draws sprites into a render texture, reads the pixels back and
 * wraps them as a premultiplied image so they become a texture.
 */
#include "filters/LKFilteredSprite.h"

#include "base/LKArray.h"
#include "filters/LKFilter.h"
#include "platform/LKCommon.h"
#include "platform/LKImage.h"
#include "render/LKGLProgram.h"
#include "render/LKRenderTexture.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <cstddef>
#include <cstring>

namespace lark::extension {

namespace {

// The filter at the index of an array of filters; null past its end or for another kind of object.
LKFilter* filterAt(LKArray* filters, unsigned int index)
{
    // The index is checked before objectAtIndex; dynamic_cast turns any non-filter element into
    // null, and callers skip or stop on it.
    if (!filters || index >= filters->count())
        return nullptr;
    return dynamic_cast<LKFilter*>(filters->objectAtIndex(index));
}

// The pixels of a render texture hold premultiplied colours; a texture made of them must blend so.
struct PremultipliedImage : LKImage {
    explicit PremultipliedImage(LKImage* image)
    {
        // Four bytes per pixel, multiplied in size_t so that large sizes do not overflow an int:
        // 480 x 320 gives 614400 bytes.
        size_t bytes = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
        auto* pixels = new unsigned char[bytes];
        // The pixels are copied because the image that was read is released straight after this
        // image is made.
        std::memcpy(pixels, image->getData(), bytes);
        adoptPixels(pixels, image->getWidth(), image->getHeight(), 8, true, true);
    }
};

LKSpriteFrame* frameNamed(const char* name)
{
    return name ? LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr;
}

} // namespace

// Baking

LKRenderTexture* lkFilterBakeTarget(const LKSize& size)
{
    // Truncates to whole points: a size of 100.7 x 50.2 gives a 100 x 50 target.
    int width = static_cast<int>(size.width);
    int height = static_cast<int>(size.height);
    LKRenderTexture* target = width > 0 && height > 0 ? LKRenderTexture::create(width, height) : nullptr;
    if (!target)
        LKLog("LKFilteredSprite: cannot make a render texture of %d x %d", width, height);
    return target;
}

LKTexture2D* lkFilterBake(LKRenderTexture* target, std::initializer_list<LKSprite*> sprites)
{
    // Clears to transparent black because one target is reused for every pass of a chain, and the
    // previous pass must not show through.
    target->beginWithClear(0, 0, 0, 0);
    for (LKSprite* sprite : sprites) {
        // Forces each sprite's anchor and position to the origin so that it fills the target from
        // the bottom left; these settings stay on the sprite afterwards.
        sprite->setAnchorPoint(LKPoint(0, 0));
        sprite->setPosition(LKPoint(0, 0));
        sprite->visit();
    }
    target->end();
    LKImage* read = target->newLKImage(true);
    LKImage* image = read ? new PremultipliedImage(read) : nullptr;
    if (read)
        read->release();
    LKTexture2D* texture = new LKTexture2D();
    // Short-circuits so that initWithImage never sees a null image; texture is released on either
    // failure.
    bool made = image && texture->initWithImage(image);
    if (image)
        image->release();
    if (!made) {
        LKLog("LKFilteredSprite: cannot read a render texture back");
        texture->release();
        return nullptr;
    }
    // The texture is autoreleased; whoever shows it, such as initWithTexture, has to keep it past
    // the current pool.
    texture->autorelease();
    return texture;
}

LKTexture2D* lkBakeSprites(const LKSize& size, std::initializer_list<LKSprite*> sprites)
{
    LKRenderTexture* target = lkFilterBakeTarget(size);
    return target ? lkFilterBake(target, sprites) : nullptr;
}

// Common

LKFilteredSprite::~LKFilteredSprite()
{
    if (m_pFilters)
        m_pFilters->release();
}

LKFilter* LKFilteredSprite::getFilter(unsigned int index)
{
    return filterAt(m_pFilters, index);
}

LKArray* LKFilteredSprite::getFilters()
{
    return m_pFilters;
}

void LKFilteredSprite::setFilters(LKArray* filters)
{
    if (!filters)
        return;
    // Retains before releasing so that passing the array already held does not free it.
    filters->retain();
    if (m_pFilters)
        m_pFilters->release();
    m_pFilters = filters;
    updateFilters();
}

void LKFilteredSprite::draw()
{
    // Without a program or a texture there is nothing to draw.
    if (!m_pShaderProgram || !m_pobTexture)
        return;
    lkGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    lkGLBindTexture2D(m_pobTexture->getName());
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    // Unbinds any array buffer, so the attribute pointers below are read as client memory inside
    // m_sQuad.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Each attribute is read from the quad's vertex records at its field offset, with a stride of
    // one record.
    const char* vertices = reinterpret_cast<const char*>(&m_sQuad);
    const GLsizei stride = sizeof(lkV3F_C4B_T2F);
    glVertexAttribPointer(kLKVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, colors));
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, texCoords));
    // Comes after use() and before glDrawArrays so that the filter's uniforms go into the program
    // that draws; for a one-filter sprite that program is the filter's own.
    drawFilter();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

// One filter

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::create()
{
    return lkCreateAutoreleased<LKFilteredSpriteWithOne>([](LKFilteredSpriteWithOne* s) { return s->init(); });
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::create(const char* file)
{
    // A null file fails init instead of reaching initWithFile; the texture overloads below guard a
    // null texture in the same way.
    return lkCreateAutoreleased<LKFilteredSpriteWithOne>(
        [file](LKFilteredSpriteWithOne* s) { return file && s->initWithFile(file); });
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::create(const char* file, const LKRect& rect)
{
    return lkCreateAutoreleased<LKFilteredSpriteWithOne>(
        [file, &rect](LKFilteredSpriteWithOne* s) { return file && s->initWithFile(file, rect); });
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::createWithTexture(LKTexture2D* texture)
{
    return lkCreateAutoreleased<LKFilteredSpriteWithOne>(
        [texture](LKFilteredSpriteWithOne* s) { return texture && s->initWithTexture(texture); });
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::createWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    return lkCreateAutoreleased<LKFilteredSpriteWithOne>(
        [texture, &rect](LKFilteredSpriteWithOne* s) { return texture && s->initWithTexture(texture, rect); });
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::createWithSpriteFrame(LKSpriteFrame* frame)
{
    if (!frame)
        return nullptr;
    // An upright frame can be used as it is.
    if (!frame->isRotated())
        return lkCreateAutoreleased<LKFilteredSpriteWithOne>(
            [frame](LKFilteredSpriteWithOne* s) { return s->initWithSpriteFrame(frame); });
    // A filter samples the texture around each texel, so it needs the frame upright.
    LKSprite* plain = LKSprite::createWithSpriteFrame(frame);
    // Drawing a plain sprite of the frame into a texture of its content size gives an upright
    // copy, and the filtered sprite is then built on that texture.
    LKTexture2D* upright = plain ? lkBakeSprites(plain->getContentSize(), { plain }) : nullptr;
    return upright ? createWithTexture(upright) : nullptr;
}

LKFilteredSpriteWithOne* LKFilteredSpriteWithOne::createWithSpriteFrameName(const char* name)
{
    return createWithSpriteFrame(frameNamed(name));
}

LKFilter* LKFilteredSpriteWithOne::getFilter(unsigned int)
{
    // The index is ignored: only the first element is used.
    return filterAt(m_pFilters, 0);
}

void LKFilteredSpriteWithOne::setFilter(LKFilter* filter)
{
    if (!filter)
        return;
    // A fresh one-element array; the base setFilters retains it and calls updateFilters.
    LKArray* filters = LKArray::createWithCapacity(1);
    filters->addObject(filter);
    // Called by class name because this class's own setFilters override does nothing.
    LKFilteredSprite::setFilters(filters);
}

void LKFilteredSpriteWithOne::setFilters(LKArray*)
{
}

void LKFilteredSpriteWithOne::clearFilter()
{
    if (m_pFilters) {
        m_pFilters->release();
        m_pFilters = nullptr;
    }
    // Restores the ordinary position-texture-colour program in place of the filter's program.
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
}

void LKFilteredSpriteWithOne::drawFilter()
{
    // Uniforms are only pushed when the array holds exactly one element.
    if (m_pFilters && m_pFilters->count() == 1) {
        if (LKFilter* filter = filterAt(m_pFilters, 0))
            filter->draw();
    }
}

bool LKFilteredSpriteWithOne::updateFilters()
{
    LKFilter* filter = filterAt(m_pFilters, 0);
    if (!filter)
        return false;
    // initSprite runs before the program is taken; a filter whose program was never built leaves
    // the sprite's current program in place.
    filter->initSprite(this);
    if (LKGLProgram* program = filter->getProgram())
        setShaderProgram(program);
    return true;
}

// A chain of filters

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::create()
{
    return lkCreateAutoreleased<LKFilteredSpriteWithMulti>([](LKFilteredSpriteWithMulti* s) { return s->init(); });
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::create(const char* file)
{
    // The file goes through the texture cache; a file that cannot be loaded gives null here and
    // null from create.
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    return texture ? createWithTexture(texture) : nullptr;
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::create(const char* file, const LKRect& rect)
{
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    return texture ? createWithTexture(texture, rect) : nullptr;
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::createWithTexture(LKTexture2D* texture)
{
    // A null texture gives a zero rectangle and a sprite with no source texture.
    LKSize size = texture ? texture->getContentSize() : LKSize();
    return createWithTexture(texture, LKRect(0, 0, size.width, size.height));
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::createWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    // Only the source is stored; the sprite shows nothing until setFilters or clearFilter calls
    // showSource.
    LKFilteredSpriteWithMulti* sprite = create();
    if (sprite) {
        sprite->setTSTexture(texture);
        sprite->setTSRect(rect);
    }
    return sprite;
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::createWithSpriteFrame(LKSpriteFrame* frame)
{
    LKFilteredSpriteWithMulti* sprite = create();
    if (sprite)
        sprite->setTSFrame(frame);
    return sprite;
}

LKFilteredSpriteWithMulti* LKFilteredSpriteWithMulti::createWithSpriteFrameName(const char* name)
{
    return createWithSpriteFrame(frameNamed(name));
}

LKFilteredSpriteWithMulti::~LKFilteredSpriteWithMulti()
{
    if (m_pSourceTexture)
        m_pSourceTexture->release();
    if (m_pSourceFrame)
        m_pSourceFrame->release();
}

void LKFilteredSpriteWithMulti::setTSTexture(LKTexture2D* texture)
{
    // Retains before releasing, so setting the same texture again keeps it; setTSFrame does the
    // same.
    if (texture)
        texture->retain();
    if (m_pSourceTexture)
        m_pSourceTexture->release();
    m_pSourceTexture = texture;
}

void LKFilteredSpriteWithMulti::setTSFrame(LKSpriteFrame* frame)
{
    if (frame)
        frame->retain();
    if (m_pSourceFrame)
        m_pSourceFrame->release();
    m_pSourceFrame = frame;
}

void LKFilteredSpriteWithMulti::setFilter(LKFilter*)
{
}

void LKFilteredSpriteWithMulti::clearFilter()
{
    if (m_pFilters) {
        m_pFilters->release();
        m_pFilters = nullptr;
    }
    showSource();
}

void LKFilteredSpriteWithMulti::drawFilter()
{
}

bool LKFilteredSpriteWithMulti::showSource()
{
    // When both are set, the texture with its rectangle wins over the frame.
    if (m_pSourceTexture)
        return initWithTexture(m_pSourceTexture, m_sourceRect);
    if (m_pSourceFrame)
        return initWithSpriteFrame(m_pSourceFrame);
    return false;
}

bool LKFilteredSpriteWithMulti::updateFilters()
{
    // Without a source the sprite is left as it was.
    if (!m_pSourceTexture && !m_pSourceFrame)
        return false;
    if (!m_pFilters || m_pFilters->count() == 0)
        return showSource();
    // The source's rectangle is what the passes filter, as clearFilter shows it.
    LKSize size = m_pSourceTexture ? m_sourceRect.size : m_pSourceFrame->getRect().size;
    // One target serves every pass; lkFilterBake clears it before each one.
    LKRenderTexture* target = lkFilterBakeTarget(size);
    if (!target)
        return false;
    LKTexture2D* result = nullptr;
    for (unsigned int i = 0; i < m_pFilters->count(); ++i) {
        LKFilter* filter = filterAt(m_pFilters, i);
        if (!filter)
            continue;
        LKFilteredSpriteWithOne* pass = nullptr;
        // The first pass reads the source; each later pass reads the previous pass's result.
        if (result)
            pass = LKFilteredSpriteWithOne::createWithTexture(result);
        else if (m_pSourceTexture)
            pass = LKFilteredSpriteWithOne::createWithTexture(m_pSourceTexture, m_sourceRect);
        else
            pass = LKFilteredSpriteWithOne::createWithSpriteFrame(m_pSourceFrame);
        if (!pass)
            return false;
        pass->setFilter(filter);
        result = lkFilterBake(target, { pass });
        if (!result)
            return false;
    }
    // result stays null only when no element of the array was a filter, as with an array of two
    // non-filter objects; the source is then shown unfiltered.
    return result ? initWithTexture(result) : showSource();
}

} // namespace lark::extension
