/*
 * Implements an on/off switch in two layers. LKControlSwitchSprite draws the on and off sprites
 * and their labels, shifted by a slider position, into a render texture. It then draws that
 * picture through a shader that combines it with a mask texture, and the thumb, a plain child, is
 * drawn on top. LKControlSwitch owns one such sprite and turns touches into slider moves. On
 * release it settles into on or off, animates the move with a tween and reports a value change.
 * needsLayout must follow every slider change, or the picture does not update.
 */
#include "controls/LKControlSwitch.h"

#include "controls/LKControlRetain.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKGLProgram.h"
#include "render/LKRenderTexture.h"
#include "render/LKTexture2D.h"
#include "render/lkGLStateCache.h"
#include "render/lkShaders.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lark {
namespace extension {

LKControlSwitchSprite::LKControlSwitchSprite()
    : m_fSliderXPosition(0)
    , m_fOnPosition(0)
    , m_fOffPosition(0)
    , m_pMaskTexture(nullptr)
    , m_uTextureLocation(0)
    , m_uMaskLocation(0)
    , m_pOnSprite(nullptr)
    , m_pOffSprite(nullptr)
    , m_pThumbSprite(nullptr)
    , m_pOnLabel(nullptr)
    , m_pOffLabel(nullptr)
    , m_pRenderTexture(nullptr)
{
}

LKControlSwitchSprite::~LKControlSwitchSprite()
{
    if (m_pOnSprite)
        m_pOnSprite->release();
    if (m_pOffSprite)
        m_pOffSprite->release();
    if (m_pThumbSprite)
        m_pThumbSprite->release();
    if (m_pOnLabel)
        m_pOnLabel->release();
    if (m_pOffLabel)
        m_pOffLabel->release();
    if (m_pMaskTexture)
        m_pMaskTexture->release();
    if (m_pRenderTexture)
        m_pRenderTexture->release();
}

bool LKControlSwitchSprite::initWithMaskSprite(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
    LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel)
{
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite)
        return false;
    if (!initWithTexture(maskSprite->getTexture()))
        return false;

    m_fOnPosition = 0;
    // The on position is 0 and the off position is negative: a 100-wide on sprite and a 40-wide
    // thumb give -80, which puts the thumb's centre at x 20, half its width from the left edge.
    m_fOffPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    // Starts at the on position, matching LKControlSwitch, which sets m_bOn to true.
    m_fSliderXPosition = m_fOnPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // Only the thumb becomes a child; the on and off parts and the labels are drawn solely into
    // the render texture by needsLayout.
    addChild(m_pThumbSprite);
    setMaskTexture(maskSprite->getTexture());

    // If the shader fails to build, it is not installed and both uniform locations stay 0.
    LKGLProgram* program = new LKGLProgram();
    if (program->initWithVertexShaderByteArray(lkPositionTextureColor_vert, lkControlSwitch_frag)) {
        setShaderProgram(program);
        program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
        program->addAttribute(kLKAttributeNameColor, kLKVertexAttrib_Color);
        program->addAttribute(kLKAttributeNameTexCoord, kLKVertexAttrib_TexCoords);
        program->link();
        program->updateUniforms();
        m_uTextureLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_texture"));
        m_uMaskLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_mask"));
    }
    program->release();

    if (m_pMaskTexture) {
        // The content size and the render texture both follow the mask, so the picture covers
        // exactly the masked area.
        setContentSize(m_pMaskTexture->getContentSize());
        // One picture per switch, drawn anew at each layout.
        const LKSize& size = m_pMaskTexture->getContentSize();
        m_pRenderTexture
            = LKRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        if (m_pRenderTexture)
            m_pRenderTexture->retain();
    }
    needsLayout();
    return true;
}

void LKControlSwitchSprite::setMaskTexture(LKTexture2D* texture)
{
    retainInto(m_pMaskTexture, texture);
}
void LKControlSwitchSprite::setOnSprite(LKSprite* sprite)
{
    retainInto(m_pOnSprite, sprite);
}
void LKControlSwitchSprite::setOffSprite(LKSprite* sprite)
{
    retainInto(m_pOffSprite, sprite);
}
void LKControlSwitchSprite::setThumbSprite(LKSprite* sprite)
{
    retainInto(m_pThumbSprite, sprite);
}
void LKControlSwitchSprite::setOnLabel(LKLabelTTF* label)
{
    retainInto(m_pOnLabel, label);
}
void LKControlSwitchSprite::setOffLabel(LKLabelTTF* label)
{
    retainInto(m_pOffLabel, label);
}

void LKControlSwitchSprite::setSliderXPosition(float position)
{
    // NaN keeps the old position; any other value is clamped: with off at -80 and on at 0, -100
    // becomes -80 and 5 becomes 0.
    if (std::isnan(position))
        position = m_fSliderXPosition;
    if (position <= m_fOffPosition)
        position = m_fOffPosition;
    else if (position >= m_fOnPosition)
        position = m_fOnPosition;
    m_fSliderXPosition = position;
}

void LKControlSwitchSprite::updateTweenAction(float value, const char* key)
{
    (void)key;
    setSliderXPosition(value);
    // Each tween frame re-renders the picture, so the slide is visible.
    needsLayout();
}

void LKControlSwitchSprite::needsLayout()
{
    // Layout needs all three required parts; the labels are optional.
    if (!m_pOnSprite || !m_pOffSprite || !m_pThumbSprite)
        return;
    LKSize onSize = m_pOnSprite->getContentSize();
    LKSize offSize = m_pOffSprite->getContentSize();
    float maskHeight = m_pMaskTexture ? m_pMaskTexture->getContentSize().height : 0.0f;
    float thumbWidth = m_pThumbSprite->getContentSize().width;

    // Every part moves with the slider position. At 0 the on sprite spans from x 0 and the off
    // sprite starts at the on sprite's width, under the thumb. At the off position both have slid
    // left.
    m_pOnSprite->setPosition(LKPoint(onSize.width / 2 + m_fSliderXPosition, onSize.height / 2));
    m_pOffSprite->setPosition(
        LKPoint(onSize.width + offSize.width / 2 + m_fSliderXPosition, offSize.height / 2));
    // The thumb sits on the seam between the two parts, centred vertically in the mask.
    m_pThumbSprite->setPosition(LKPoint(onSize.width + m_fSliderXPosition, maskHeight / 2));
    if (m_pOnLabel)
        m_pOnLabel->setPosition(LKPoint(m_pOnSprite->getPositionX() - thumbWidth / 6, onSize.height / 2));
    if (m_pOffLabel)
        m_pOffLabel->setPosition(LKPoint(m_pOffSprite->getPositionX() + thumbWidth / 6, offSize.height / 2));

    if (!m_pRenderTexture)
        return;
    // Cleared to transparent each time, so parts that slid away leave no trace.
    m_pRenderTexture->beginWithClear(0, 0, 0, 0);
    m_pOnSprite->visit();
    m_pOffSprite->visit();
    if (m_pOnLabel)
        m_pOnLabel->visit();
    if (m_pOffLabel)
        m_pOffLabel->visit();
    m_pRenderTexture->end();

    LKTexture2D* picture
        = m_pRenderTexture->getSprite() ? m_pRenderTexture->getSprite()->getTexture() : nullptr;
    // Once the sprite already uses the rendered picture, later layouts only redraw it.
    if (picture && picture != getTexture()) {
        setTexture(picture);
        setTextureRect(LKRect(0, 0, getContentSize().width, getContentSize().height));
    }
    // The rendered picture is set to flip vertically on every layout.
    setFlipY(true);
}

void LKControlSwitchSprite::draw()
{
    // Without a program, a picture or a mask there is nothing to combine, so nothing is drawn.
    if (!m_pShaderProgram || !m_pobTexture || !m_pMaskTexture)
        return;
    lkGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The picture goes to unit 0 and the mask to unit 1, and each sampler uniform is pointed at
    // its own unit.
    lkGLBindTexture2DN(0, m_pobTexture->getName());
    m_pShaderProgram->setUniformLocationWith1i(static_cast<GLint>(m_uTextureLocation), 0);
    lkGLBindTexture2DN(1, m_pMaskTexture->getName());
    m_pShaderProgram->setUniformLocationWith1i(static_cast<GLint>(m_uMaskLocation), 1);

    // With no array buffer bound, the attribute pointers below address the quad in client memory,
    // using the vertex struct's field offsets and stride.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const char* vertices = reinterpret_cast<const char*>(&m_sQuad);
    const GLsizei stride = sizeof(lkV3F_C4B_T2F);
    glVertexAttribPointer(kLKVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, colors));
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
        vertices + offsetof(lkV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    // Leave unit 0 active for the next texture bind.
    lkGLBindTexture2DN(0, m_pobTexture->getName());
}

LKControlSwitch::LKControlSwitch()
    : m_pSwitchSprite(nullptr)
    , m_fInitialTouchXPosition(0)
    , m_bMoved(false)
    , m_bOn(false)
{
}

LKControlSwitch::~LKControlSwitch()
{
    if (m_pSwitchSprite)
        m_pSwitchSprite->release();
}

LKControlSwitch* LKControlSwitch::create(
    LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite, LKSprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

LKControlSwitch* LKControlSwitch::create(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
    LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel)
{
    LKControlSwitch* control = new LKControlSwitch();
    if (control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

bool LKControlSwitch::initWithMaskSprite(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
    LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel)
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);
    // Starts on, matching the sprite's initial slider position.
    m_bOn = true;

    m_pSwitchSprite = new LKControlSwitchSprite();
    if (!m_pSwitchSprite->initWithMaskSprite(
            maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        // Missing parts: no switch to show.
        m_pSwitchSprite->release();
        m_pSwitchSprite = nullptr;
        return false;
    }
    const LKSize& size = m_pSwitchSprite->getContentSize();
    // Centring the sprite at half its size lines it up with the control's content box, which is
    // set below.
    m_pSwitchSprite->setPosition(LKPoint(size.width / 2, size.height / 2));
    addChild(m_pSwitchSprite);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void LKControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

void LKControlSwitch::setOn(bool isOn, bool animated)
{
    m_bOn = isOn;
    if (m_pSwitchSprite) {
        // The targets come from the sprite: 0 for on, the negative off position for off.
        float target = m_bOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
        if (animated) {
            // The tween starts from the current slider position, so a switch let go mid-drag
            // slides on from where it is; updateTweenAction ignores the key.
            m_pSwitchSprite->runAction(LKActionTween::create(
                0.2f, "sliderXPosition", m_pSwitchSprite->getSliderXPosition(), target));
        } else {
            m_pSwitchSprite->setSliderXPosition(target);
            m_pSwitchSprite->needsLayout();
        }
    }
    // Sent on every call, even when the state did not change.
    sendActionsForControlEvents(LKControlEventValueChanged);
}

void LKControlSwitch::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    // Half opacity marks a disabled switch.
    if (m_pSwitchSprite)
        m_pSwitchSprite->setOpacity(enabled ? 255 : 128);
}

bool LKControlSwitch::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // Declines the touch without a switch sprite, outside the control, or when the control is
    // disabled or hidden.
    if (!m_pSwitchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    m_bMoved = false;
    LKPoint location = getTouchLocation(touch);
    // Stores the finger's offset from the slider so a drag keeps it: a touch at 70 with the slider
    // at -80 stores 150, and a move to 90 sets the slider to -60.
    m_fInitialTouchXPosition = location.x - m_pSwitchSprite->getSliderXPosition();
    if (LKSprite* thumb = m_pSwitchSprite->getThumbSprite())
        thumb->setColor(lkGRAY);
    // Re-laid out so the greyed thumb shows at once.
    m_pSwitchSprite->needsLayout();
    return true;
}

void LKControlSwitch::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!m_pSwitchSprite)
        return;
    LKPoint location = getTouchLocation(touch);
    m_bMoved = true;
    // A drag sets the slider directly, and setSliderXPosition clamps it between off and on.
    m_pSwitchSprite->setSliderXPosition(location.x - m_fInitialTouchXPosition);
    m_pSwitchSprite->needsLayout();
}

void LKControlSwitch::finishTouch(LKTouch* touch)
{
    if (!m_pSwitchSprite)
        return;
    LKPoint location = getTouchLocation(touch);
    if (LKSprite* thumb = m_pSwitchSprite->getThumbSprite())
        thumb->setColor(lkWHITE);
    // After a drag, the side of release decides: on a 120-wide switch, letting go at x 50 turns it
    // off and at 60 or more turns it on. A tap without movement toggles the state.
    if (m_bMoved)
        setOn(!(location.x < m_pSwitchSprite->getContentSize().width / 2), true);
    else
        setOn(!m_bOn, true);
}

void LKControlSwitch::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    finishTouch(touch);
}

void LKControlSwitch::controlTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // A cancelled touch settles the switch just as a released one does.
    finishTouch(touch);
}

} // namespace extension
} // namespace lark
