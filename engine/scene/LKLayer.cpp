/*
 * Layers fill the window by default and, while running, pass accelerometer readings and back and
 * menu keys on to their script listener. They register with the director's accelerometer and
 * keypad dispatcher on enter and leave them on exit. The colour layer draws its content rectangle
 * as a four-vertex triangle strip with one colour per corner, kept in step with the node's colour,
 * opacity and size. The gradient layer reuses that strip and only recomputes the corner colours,
 * blending an end colour into the start colour along a direction vector. The multiplex keeps a
 * list of layers and shows at most one of them as its child.
 */
#include "scene/LKLayer.h"

#include "base/LKArray.h"
#include "platform/LKAccelerometer.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"
#include "scene/LKKeypadDispatcher.h"
#include "scene/LKScriptSupport.h"

#include <cmath>

namespace lark {

// Layer

LKLayer::LKLayer()
    : m_bAccelerometerEnabled(false)
    , m_bKeypadEnabled(false)
{
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
    m_nTouchMode = kLKTouchesOneByOne;
}

LKLayer::~LKLayer() { }

LKLayer* LKLayer::create()
{
    LKLayer* layer = new LKLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LKLayer::init()
{
    // Every layer starts the size of the window, with its cascade bounding box set to the window
    // rectangle at the origin.
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    setContentSize(winSize);
    setCascadeBoundingBox(LKRect(0, 0, winSize.width, winSize.height));
    setTouchEnabled(false);
    setAccelerometerEnabled(false);
    return true;
}

void LKLayer::onEnter()
{
    LKNode::onEnter();
    LKDirector* director = LKDirector::sharedDirector();
    // Layers enabled before entering are registered here, since the setters only change the flag
    // while the layer is not running. Each service is skipped when the director has none.
    if (m_bAccelerometerEnabled && director->getAccelerometer())
        director->getAccelerometer()->setDelegate(this);
    if (m_bKeypadEnabled && director->getKeypadDispatcher())
        director->getKeypadDispatcher()->addDelegate(this);
}

void LKLayer::onExit()
{
    LKDirector* director = LKDirector::sharedDirector();
    // The accelerometer is left with no delegate at all, whichever object held it, so the order in
    // which layers enter and exit decides who gets readings.
    if (m_bAccelerometerEnabled && director->getAccelerometer())
        director->getAccelerometer()->setDelegate(nullptr);
    if (m_bKeypadEnabled && director->getKeypadDispatcher())
        director->getKeypadDispatcher()->removeDelegate(this);
    LKNode::onExit();
}

void LKLayer::onEnterTransitionDidFinish()
{
    LKDirector* director = LKDirector::sharedDirector();
    // The outgoing scene of a transition cleared the delegate on its exit.
    if (m_bAccelerometerEnabled && director->getAccelerometer())
        director->getAccelerometer()->setDelegate(this);
    LKNode::onEnterTransitionDidFinish();
}

void LKLayer::didAccelerate(LKAcceleration* pAccelerationValue)
{
    // Readings go only to script: without a script listener or a script engine they are dropped.
    if (!hasScriptEventListener())
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeAccelerometerEvent(this, pAccelerationValue);
}

void LKLayer::setAccelerometerEnabled(bool value)
{
    if (value == m_bAccelerometerEnabled)
        return;
    m_bAccelerometerEnabled = value;
    if (!m_bRunning)
        return;
    if (LKAccelerometer* accelerometer = LKDirector::sharedDirector()->getAccelerometer())
        accelerometer->setDelegate(value ? this : nullptr);
}

void LKLayer::setAccelerometerInterval(double interval)
{
    // The interval is passed straight on and not stored, so a call made while the layer is
    // disabled or not running changes nothing.
    if (!m_bAccelerometerEnabled || !m_bRunning)
        return;
    if (LKAccelerometer* accelerometer = LKDirector::sharedDirector()->getAccelerometer())
        accelerometer->setAccelerometerInterval(static_cast<float>(interval));
}

void LKLayer::setKeypadEnabled(bool value)
{
    // Returning on an unchanged value keeps a running layer from getting a second keypad handler,
    // which would deliver each key twice.
    if (value == m_bKeypadEnabled)
        return;
    m_bKeypadEnabled = value;
    if (!m_bRunning)
        return;
    if (LKKeypadDispatcher* dispatcher = LKDirector::sharedDirector()->getKeypadDispatcher()) {
        if (value)
            dispatcher->addDelegate(this);
        else
            dispatcher->removeDelegate(this);
    }
}

void LKLayer::keyBackClicked()
{
    // Keys, like readings, go only to a script listener, tagged with their message type.
    if (!hasScriptEventListener())
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeLayerKeypadEvent(this, kTypeBackClicked);
}

void LKLayer::keyMenuClicked()
{
    if (!hasScriptEventListener())
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeLayerKeypadEvent(this, kTypeMenuClicked);
}

// Colour layer

LKLayerColor::LKLayerColor()
{
    // These blend factors hold only until initWithColor, which every create path reaches, switches
    // to source-alpha blending.
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    for (int i = 0; i < 4; ++i) {
        m_pSquareVertices[i] = lkVertex2F { 0.0f, 0.0f };
        m_pSquareColors[i] = lkColor4F { 0.0f, 0.0f, 0.0f, 0.0f };
    }
}

LKLayerColor::~LKLayerColor() { }

LKLayerColor* LKLayerColor::create()
{
    LKLayerColor* layer = new LKLayerColor();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LKLayerColor* LKLayerColor::create(const lkColor4B& color, float width, float height)
{
    LKLayerColor* layer = new LKLayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LKLayerColor* LKLayerColor::create(const lkColor4B& color)
{
    LKLayerColor* layer = new LKLayerColor();
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

bool LKLayerColor::init()
{
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    return initWithColor(lkColor4B { 0, 0, 0, 0 }, winSize.width, winSize.height);
}

bool LKLayerColor::initWithColor(const lkColor4B& color, float width, float height)
{
    LKLayer::init();
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    // Colour and alpha go to the node separately, and each setter rebuilds the corner colours.
    setColor(lkc3(color.r, color.g, color.b));
    setOpacity(color.a);
    // Corner 0 stays at the origin for good; setContentSize below moves only the other three.
    for (int i = 0; i < 4; ++i)
        m_pSquareVertices[i] = lkVertex2F { 0.0f, 0.0f };
    updateColor();
    setContentSize(LKSize(width, height));
    // Without a shader cache no program is set, and draw then does nothing.
    if (LKShaderCache* cache = LKShaderCache::sharedShaderCache())
        setShaderProgram(cache->programForKey(kLKShader_PositionColor));
    return true;
}

bool LKLayerColor::initWithColor(const lkColor4B& color)
{
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

void LKLayerColor::setContentSize(const LKSize& size)
{
    // Corners run (0,0), (w,0), (0,h), (w,h), the order a triangle strip needs for a rectangle: a
    // 100 by 50 size gives (0,0), (100,0), (0,50), (100,50).
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    LKLayer::setContentSize(size);
}

void LKLayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(LKSize(width, height));
}

void LKLayerColor::changeWidth(float width)
{
    setContentSize(LKSize(width, m_obContentSize.height));
}

void LKLayerColor::changeHeight(float height)
{
    setContentSize(LKSize(m_obContentSize.width, height));
}

void LKLayerColor::updateColor()
{
    const lkColor3B& color = getDisplayedColor();
    // Opacity 0 to 255 is scaled to 0 to 1, so 128 gives about 0.5, and all four corners get the
    // same colour.
    const float opacity = getDisplayedOpacity() / 255.0f;
    for (lkColor4F& corner : m_pSquareColors)
        corner = lkColor4F { color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, opacity };
}

void LKLayerColor::setColor(const lkColor3B& color)
{
    // Corner colours are rebuilt after the base setter runs, as updateColor reads the node's
    // displayed colour and opacity.
    LKLayer::setColor(color);
    updateColor();
}

void LKLayerColor::setOpacity(unsigned char opacity)
{
    LKLayer::setOpacity(opacity);
    updateColor();
}

void LKLayerColor::draw()
{
    LKGLProgram* program = getShaderProgram();
    if (!program)
        return;
    lkGLEnable(getGLServerState());
    program->use();
    program->setUniformsForBuiltins();

    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position | kLKVertexAttribFlag_Color);
    // Positions are two floats per corner and colours four, both tightly packed, read straight
    // from the member arrays.
    glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    lkGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Four vertices as a strip make the two triangles of the rectangle; the global counter counts
    // each draw call.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

// Gradient layer

LKLayerGradient::LKLayerGradient()
    : m_endColor(lkBLACK)
    , m_cStartOpacity(255)
    , m_cEndOpacity(255)
    , m_AlongVector(0.0f, -1.0f)
    , m_bCompressedInterpolation(true)
{
}

LKLayerGradient::~LKLayerGradient() { }

LKLayerGradient* LKLayerGradient::create()
{
    LKLayerGradient* layer = new LKLayerGradient();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LKLayerGradient* LKLayerGradient::create(const lkColor4B& start, const lkColor4B& end)
{
    LKLayerGradient* layer = new LKLayerGradient();
    if (layer->initWithColor(start, end)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LKLayerGradient* LKLayerGradient::create(const lkColor4B& start, const lkColor4B& end, const LKPoint& v)
{
    LKLayerGradient* layer = new LKLayerGradient();
    if (layer->initWithColor(start, end, v)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LKLayerGradient::init()
{
    // Opaque black at both ends, so the default gradient shows no change of colour.
    return initWithColor(lkColor4B { 0, 0, 0, 255 }, lkColor4B { 0, 0, 0, 255 });
}

bool LKLayerGradient::initWithColor(const lkColor4B& start, const lkColor4B& end)
{
    return initWithColor(start, end, LKPoint(0.0f, -1.0f));
}

bool LKLayerGradient::initWithColor(const lkColor4B& start, const lkColor4B& end, const LKPoint& v)
{
    // The start colour becomes the node colour at full node opacity, while both alphas are kept
    // apart, so the node's opacity later scales both ends alike.
    m_endColor = lkc3(end.r, end.g, end.b);
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    return LKLayerColor::initWithColor(lkColor4B { start.r, start.g, start.b, 255 });
}

void LKLayerGradient::updateColor()
{
    LKLayerColor::updateColor();

    // A zero vector leaves the flat colours set by the base class: every corner the start colour
    // at the node's opacity, with neither stored alpha applied.
    float h = std::sqrt(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    if (h == 0.0f)
        return;

    const float c = 1.4142135f;
    LKPoint u(m_AlongVector.x / h, m_AlongVector.y / h);
    // Compression stretches u until |u.x| + |u.y| equals c, so the two farthest corners get
    // exactly the start and end colours. The default (0,-1) becomes (0,-1.4142135), while a
    // diagonal (1,1), already at that sum once normalised, is unchanged.
    if (m_bCompressedInterpolation) {
        const float scale = c / (std::fabs(u.x) + std::fabs(u.y));
        u = LKPoint(u.x * scale, u.y * scale);
    }

    const float opacity = getDisplayedOpacity() / 255.0f;
    const lkColor3B& color = getDisplayedColor();
    // Each end's alpha is its own opacity times the node's: start opacity 255 on a node at 128
    // gives 128/255, about 0.5.
    const lkColor4F S { color.r / 255.0f, color.g / 255.0f, color.b / 255.0f,
        m_cStartOpacity * opacity / 255.0f };
    const lkColor4F E { m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
        m_cEndOpacity * opacity / 255.0f };

    const float twoC = 2.828427f;
    // t is the start colour's share at each corner in strip order, kept within 0 to 1 because twoC
    // is twice c. With the default vector compressed, corners 0 and 1 get t = 0 (end colour) and
    // corners 2 and 3 get t = 1 (start colour); uncompressed they would get about 0.15 and 0.85.
    const float t[4]
        = { (c + u.x + u.y) / twoC, (c - u.x + u.y) / twoC, (c + u.x - u.y) / twoC, (c - u.x - u.y) / twoC };
    for (int i = 0; i < 4; ++i) {
        m_pSquareColors[i] = lkColor4F { E.r + (S.r - E.r) * t[i], E.g + (S.g - E.g) * t[i],
            E.b + (S.b - E.b) * t[i], E.a + (S.a - E.a) * t[i] };
    }
}

void LKLayerGradient::setEndColor(const lkColor3B& color)
{
    m_endColor = color;
    updateColor();
}

void LKLayerGradient::setStartOpacity(unsigned char opacity)
{
    m_cStartOpacity = opacity;
    updateColor();
}

void LKLayerGradient::setEndOpacity(unsigned char opacity)
{
    m_cEndOpacity = opacity;
    updateColor();
}

void LKLayerGradient::setVector(const LKPoint& vector)
{
    m_AlongVector = vector;
    updateColor();
}

void LKLayerGradient::setCompressedInterpolation(bool compress)
{
    m_bCompressedInterpolation = compress;
    updateColor();
}

// Multiplex

LKLayerMultiplex::LKLayerMultiplex()
    : m_nEnabledLayer(0)
    , m_pLayers(nullptr)
{
}

LKLayerMultiplex::~LKLayerMultiplex()
{
    if (m_pLayers)
        m_pLayers->release();
}

LKLayerMultiplex* LKLayerMultiplex::create()
{
    LKLayerMultiplex* multiplex = new LKLayerMultiplex();
    if (multiplex->init()) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

LKLayerMultiplex* LKLayerMultiplex::create(LKLayer* layer, ...)
{
    // The arguments must end with a null pointer, and initWithLayers reads them all before va_end.
    va_list args;
    va_start(args, layer);
    LKLayerMultiplex* multiplex = new LKLayerMultiplex();
    const bool ok = multiplex->initWithLayers(layer, args);
    va_end(args);
    if (ok) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

LKLayerMultiplex* LKLayerMultiplex::createWithLayer(LKLayer* layer)
{
    return create(layer, nullptr);
}

LKLayerMultiplex* LKLayerMultiplex::createWithArray(LKArray* arrayOfLayers)
{
    LKLayerMultiplex* multiplex = new LKLayerMultiplex();
    if (multiplex->initWithArray(arrayOfLayers)) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

bool LKLayerMultiplex::initWithLayers(LKLayer* layer, va_list params)
{
    // Without a first layer there is nothing to show.
    if (!layer || m_pLayers || !LKLayer::init())
        return false;
    m_pLayers = new LKArray(5);
    m_pLayers->addObject(layer);
    // Reading stops at the first null, so a null in the middle drops every layer after it.
    while (LKLayer* next = va_arg(params, LKLayer*))
        m_pLayers->addObject(next);
    m_nEnabledLayer = 0;
    // Only the first layer becomes a child; the rest wait in the list for a switch.
    addChild(layer, layer->getZOrder(), layer->getTag());
    return true;
}

bool LKLayerMultiplex::initWithArray(LKArray* arrayOfLayers)
{
    // An empty array has no layer 0 to show.
    if (!arrayOfLayers || arrayOfLayers->count() == 0 || m_pLayers || !LKLayer::init())
        return false;
    m_pLayers = new LKArray(arrayOfLayers->count());
    m_pLayers->addObjectsFromArray(arrayOfLayers);
    m_nEnabledLayer = 0;
    LKLayer* first = layerAt(0);
    // Element 0 may not be a layer, in which case nothing is shown until a switch.
    if (first)
        addChild(first, first->getZOrder(), first->getTag());
    return true;
}

void LKLayerMultiplex::addLayer(LKLayer* layer)
{
    // Before a successful init there is no list and the layer is dropped; an added layer is shown
    // only once switched to.
    if (!m_pLayers || !layer)
        return;
    m_pLayers->addObject(layer);
}

LKLayer* LKLayerMultiplex::layerAt(unsigned int n)
{
    if (!m_pLayers || n >= m_pLayers->count())
        return nullptr;
    // The cast makes a null or non-layer entry read as null, which every caller treats as nothing
    // to show.
    return dynamic_cast<LKLayer*>(m_pLayers->objectAtIndex(n));
}

void LKLayerMultiplex::switchTo(unsigned int n)
{
    LKLayer* next = layerAt(n);
    if (!next)
        return;
    // Switching to the index already shown removes that layer and adds it back.
    if (LKLayer* shown = layerAt(m_nEnabledLayer))
        removeChild(shown, true);
    m_nEnabledLayer = n;
    addChild(next, next->getZOrder(), next->getTag());
}

void LKLayerMultiplex::switchToAndReleaseMe(unsigned int n)
{
    LKLayer* next = layerAt(n);
    // Unlike switchTo, the shown index is refused, since its slot is about to be emptied.
    if (!next || n == m_nEnabledLayer)
        return;
    if (LKLayer* shown = layerAt(m_nEnabledLayer)) {
        removeChild(shown, true);
        // The old slot is set to null, so from then on layerAt returns null for it and any switch
        // to that index is ignored.
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, nullptr);
    }
    m_nEnabledLayer = n;
    addChild(next, next->getZOrder(), next->getTag());
}

} // namespace lark
