#pragma once
// Window-sized nodes: the layer, which passes keypad keys and accelerometer samples to its script
// listeners; the colour and gradient layers, which fill their rectangle; and the multiplex, which
// shows one of several layers at a time.

#include "base/LKVertex.h"

#include <cstdarg>

#include "platform/LKAccelerometerDelegate.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKKeypadDelegate.h"
#include "scene/LKNode.h"

namespace lark {

class LKArray;

class LKLayer : public LKNode, public LKAccelerometerDelegate, public LKKeypadDelegate {
public:
    LKLayer();
    ~LKLayer() override;

    static LKLayer* create();
    // Window-sized, and hit by touches anywhere in the window once touch is enabled.
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void didAccelerate(LKAcceleration* pAccelerationValue) override;
    virtual bool isAccelerometerEnabled() { return m_bAccelerometerEnabled; }
    // The accelerometer holds one delegate: the last layer to enable it gets the samples, and
    // any layer that disables it (or exits) stops them for all.
    virtual void setAccelerometerEnabled(bool value);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled() { return m_bKeypadEnabled; }
    virtual void setKeypadEnabled(bool value);
    void keyBackClicked() override;
    void keyMenuClicked() override;

protected:
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;
};

class LKLayerColor : public LKLayer, public LKBlendProtocol {
public:
    LKLayerColor();
    ~LKLayerColor() override;

    // Transparent black, window-sized.
    static LKLayerColor* create();
    static LKLayerColor* create(const lkColor4B& color, float width, float height);
    static LKLayerColor* create(const lkColor4B& color);

    bool init() override;
    virtual bool initWithColor(const lkColor4B& color, float width, float height);
    virtual bool initWithColor(const lkColor4B& color);

    void setContentSize(const LKSize& size) override;
    void draw() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    // The vertex colours are never premultiplied.
    void setOpacityModifyRGB(bool) override { }
    bool isOpacityModifyRGB() override { return false; }

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    lkBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(lkBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }

    // Bottom-left, bottom-right, top-left, top-right.
    const lkVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const lkColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    // From the displayed colour and opacity.
    virtual void updateColor();

    lkVertex2F m_pSquareVertices[4];
    lkColor4F m_pSquareColors[4];
    lkBlendFunc m_tBlendFunc;
};

class LKLayerGradient : public LKLayerColor {
public:
    LKLayerGradient();
    ~LKLayerGradient() override;

    // Both opaque black, downward.
    static LKLayerGradient* create();
    // Downward: the start colour at the top, the end colour at the bottom.
    static LKLayerGradient* create(const lkColor4B& start, const lkColor4B& end);
    static LKLayerGradient* create(const lkColor4B& start, const lkColor4B& end, const LKPoint& v);

    bool init() override;
    virtual bool initWithColor(const lkColor4B& start, const lkColor4B& end);
    virtual bool initWithColor(const lkColor4B& start, const lkColor4B& end, const LKPoint& v);
    using LKLayerColor::initWithColor;

    // The start colour is the node's own colour.
    virtual const lkColor3B& getStartColor() { return getColor(); }
    virtual void setStartColor(const lkColor3B& color) { setColor(color); }
    virtual const lkColor3B& getEndColor() { return m_endColor; }
    virtual void setEndColor(const lkColor3B& color);
    virtual unsigned char getStartOpacity() { return m_cStartOpacity; }
    virtual void setStartOpacity(unsigned char opacity);
    virtual unsigned char getEndOpacity() { return m_cEndOpacity; }
    virtual void setEndOpacity(unsigned char opacity);
    virtual const LKPoint& getVector() { return m_AlongVector; }
    virtual void setVector(const LKPoint& vector);
    // On: the corners reach the pure colours along any direction.
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation() { return m_bCompressedInterpolation; }

protected:
    void updateColor() override;

    lkColor3B m_endColor;
    unsigned char m_cStartOpacity;
    unsigned char m_cEndOpacity;
    LKPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

class LKLayerMultiplex : public LKLayer {
public:
    LKLayerMultiplex();
    ~LKLayerMultiplex() override;

    // An empty multiplex, without a layer list.
    static LKLayerMultiplex* create();
    // The layers up to a null pointer; the first one is shown.
    static LKLayerMultiplex* create(LKLayer* layer, ...);
    static LKLayerMultiplex* createWithLayer(LKLayer* layer);
    static LKLayerMultiplex* createWithArray(LKArray* arrayOfLayers);

    bool initWithLayers(LKLayer* layer, va_list params);
    bool initWithArray(LKArray* arrayOfLayers);

    void addLayer(LKLayer* layer);
    // Refused for an index outside the list or an entry already released.
    void switchTo(unsigned int n);
    // The layer shown now leaves the list as well.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    LKArray* getLayers() { return m_pLayers; }

protected:
    // The layer at n, or null when there is none to show.
    LKLayer* layerAt(unsigned int n);

    unsigned int m_nEnabledLayer;
    LKArray* m_pLayers;
};

} // namespace lark
