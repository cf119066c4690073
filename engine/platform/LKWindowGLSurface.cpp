/*
 * Opens a desktop window through GLFW with an OpenGL ES 2 context, its colour, depth and stencil
 * bits taken from the surface format. Each static GLFW callback finds the surface through the
 * window's user pointer and turns the event into a delegate call. Mouse buttons become touches,
 * tracked in a bit mask so that presses and releases stay paired, and cursor motion reports every
 * held button. Resizing asks for a new layout, and minimising moves the application between
 * background and foreground. GLFW is initialised once for the process; until a window exists, the
 * size queries answer the size given to the constructor.
 */
#include "platform/LKWindowGLSurface.h"

#include "platform/LKApplication.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKSystemLog.h"

#include <GLFW/glfw3.h>

namespace lark {

namespace {

// GLFW stays initialised until the process ends: terminating it unloads the GL driver, which costs
// a reload for the next window and leaves behind memory that the driver never frees.
bool s_glfwReady = false;

// GLFW may pass no description, which is logged as empty.
void reportGLFWError(int code, const char* description)
{
    LKSystemLog("lark: GLFW error 0x%X: %s", static_cast<unsigned int>(code), description ? description : "");
}

bool initGLFW()
{
    // Once glfwInit has succeeded, later calls return at once; after a failure, each call sets the
    // callback and tries again.
    if (s_glfwReady)
        return true;
    // Set before glfwInit, so that errors during initialisation are logged too.
    glfwSetErrorCallback(reportGLFWError);
    s_glfwReady = glfwInit() == GLFW_TRUE;
    return s_glfwReady;
}

} // namespace

bool LKWindowGLSurface::canOpenWindows()
{
    return initGLFW();
}

LKWindowGLSurface::LKWindowGLSurface(int width, int height, const char* title)
    : m_width(width)
    , m_height(height)
    , m_title(title ? title : "")
{
}

LKWindowGLSurface::~LKWindowGLSurface()
{
    destroyContext();
}

bool LKWindowGLSurface::createContext(const LKGLSurfaceFormat& format)
{
    // With a window already open, only its context is made current; the format passed is not used.
    if (m_window)
        return makeCurrent();
    if (!initGLFW())
        return false;

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    // The native API swaps far faster than EGL under X servers without a GPU.
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // A colour format of 0x8D62 asks for 5, 6 and 5 bits with no alpha; any other asks for 8 bits
    // per channel.
    bool rgb565 = format.colorFormat == 0x8D62;
    glfwWindowHint(GLFW_RED_BITS, rgb565 ? 5 : 8);
    glfwWindowHint(GLFW_GREEN_BITS, rgb565 ? 6 : 8);
    glfwWindowHint(GLFW_BLUE_BITS, rgb565 ? 5 : 8);
    glfwWindowHint(GLFW_ALPHA_BITS, rgb565 ? 0 : 8);
    int depthBits = 0;
    int stencilBits = 0;
    // 0 asks for no depth buffer, and any format not listed gets 24 depth bits with no stencil.
    switch (format.depthFormat) {
    case 0:
        break;
    case 0x81A5: // GL_DEPTH_COMPONENT16
        depthBits = 16;
        break;
    case 0x88F0: // GL_DEPTH24_STENCIL8_OES
        depthBits = 24;
        stencilBits = 8;
        break;
    default:
        depthBits = 24;
        break;
    }
    glfwWindowHint(GLFW_DEPTH_BITS, depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, stencilBits);

    m_window = glfwCreateWindow(m_width, m_height, m_title.c_str(), nullptr, nullptr);
    if (!m_window)
        return false;
    // Each static callback below reads this pointer to find the surface, so it is set before they
    // are installed.
    glfwSetWindowUserPointer(m_window, this);
    glfwSetMouseButtonCallback(m_window, mouseButtonChanged);
    glfwSetCursorPosCallback(m_window, cursorMoved);
    glfwSetFramebufferSizeCallback(m_window, framebufferResized);
    glfwSetWindowIconifyCallback(m_window, windowIconified);
    glfwSetCharCallback(m_window, characterTyped);
    glfwSetKeyCallback(m_window, keyChanged);
    // Seeds the stored pointer position, so a click before any motion reports where the pointer
    // really is, not (0, 0).
    glfwGetCursorPos(m_window, &m_cursorX, &m_cursorY);
    glfwMakeContextCurrent(m_window);
    // The frame driver paces the frames; a swap must not wait for the display as well.
    glfwSwapInterval(0);
    return true;
}

bool LKWindowGLSurface::makeCurrent()
{
    if (!m_window)
        return false;
    if (!isCurrent())
        glfwMakeContextCurrent(m_window);
    return true;
}

bool LKWindowGLSurface::isCurrent() const
{
    return m_window && glfwGetCurrentContext() == m_window;
}

void LKWindowGLSurface::destroyContext()
{
    if (!m_window)
        return;
    // The context stops being current before its window is destroyed.
    if (isCurrent())
        glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(m_window);
    m_window = nullptr;
}

float LKWindowGLSurface::boundsWidth() const
{
    if (!m_window)
        return static_cast<float>(m_width);
    int width = 0;
    int height = 0;
    // Bounds are the window size in points; pixelWidth and pixelHeight read the framebuffer
    // instead.
    glfwGetWindowSize(m_window, &width, &height);
    return static_cast<float>(width);
}

float LKWindowGLSurface::boundsHeight() const
{
    if (!m_window)
        return static_cast<float>(m_height);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(m_window, &width, &height);
    return static_cast<float>(height);
}

int LKWindowGLSurface::pixelWidth() const
{
    if (!m_window)
        return m_width;
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(m_window, &width, &height);
    return width;
}

int LKWindowGLSurface::pixelHeight() const
{
    if (!m_window)
        return m_height;
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(m_window, &width, &height);
    return height;
}

float LKWindowGLSurface::contentScaleFactor() const
{
    float bounds = boundsWidth();
    // With a 800-point-wide window and a 1600-pixel framebuffer the factor is 2.0; a zero width
    // gives 1.0 rather than a division by zero.
    return bounds > 0.0f ? static_cast<float>(pixelWidth()) / bounds : 1.0f;
}

void LKWindowGLSurface::setContentScaleFactor(float factor)
{
    // The screen decides how many pixels a window's point has.
    (void)factor;
}

void LKWindowGLSurface::present()
{
    if (m_window)
        glfwSwapBuffers(m_window);
}

void LKWindowGLSurface::pollEvents()
{
    if (m_window)
        glfwPollEvents();
}

bool LKWindowGLSurface::isCloseRequested() const
{
    // The flag also counts a request made before any window existed; the window's own flag counts
    // the user closing it.
    return m_closeRequested || (m_window && glfwWindowShouldClose(m_window));
}

void LKWindowGLSurface::requestClose()
{
    m_closeRequested = true;
    if (m_window)
        glfwSetWindowShouldClose(m_window, GLFW_TRUE);
}

void LKWindowGLSurface::mouseButtonChanged(GLFWwindow* window, int button, int action, int mods)
{
    (void)mods;
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    // The range check keeps the shift below inside the mask.
    if (!surface || button < 0 || button > GLFW_MOUSE_BUTTON_LAST)
        return;
    // The right button (1) has the bit 2 and the touch id 2.
    unsigned int bit = 1u << button;
    // Where the pointer was when the button changed, not where it is now.
    LKSurfaceTouch touch
        = { button + 1, static_cast<float>(surface->m_cursorX), static_cast<float>(surface->m_cursorY) };
    // A press of a button already down, or a release of one that is not down, sends nothing, so
    // each touchesBegan is followed by exactly one touchesEnded.
    if (action == GLFW_PRESS && !(surface->m_pressedButtons & bit)) {
        surface->m_pressedButtons |= bit;
        if (surface->m_delegate)
            surface->m_delegate->touchesBegan(&touch, 1);
    } else if (action == GLFW_RELEASE && (surface->m_pressedButtons & bit)) {
        surface->m_pressedButtons &= ~bit;
        if (surface->m_delegate)
            surface->m_delegate->touchesEnded(&touch, 1);
    }
}

void LKWindowGLSurface::cursorMoved(GLFWwindow* window, double x, double y)
{
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    if (!surface)
        return;
    // Stored even with no button down, so the next press uses it.
    surface->m_cursorX = x;
    surface->m_cursorY = y;
    if (!surface->m_pressedButtons || !surface->m_delegate)
        return;
    // One event carries every pressed button, as one touch event carries every moving finger.
    LKSurfaceTouch touches[GLFW_MOUSE_BUTTON_LAST + 1];
    int count = 0;
    for (int button = 0; button <= GLFW_MOUSE_BUTTON_LAST; ++button) {
        if (surface->m_pressedButtons & (1u << button))
            touches[count++] = { button + 1, static_cast<float>(x), static_cast<float>(y) };
    }
    surface->m_delegate->touchesMoved(touches, count);
}

void LKWindowGLSurface::framebufferResized(GLFWwindow* window, int width, int height)
{
    (void)width;
    (void)height;
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    // The new size is not passed on; the delegate is only asked to lay out again.
    if (surface && surface->m_delegate)
        surface->m_delegate->layoutSubviews();
}

void LKWindowGLSurface::setIconified(bool iconified)
{
    if (iconified == m_iconified)
        return;
    // Recorded even without a shared application, so a later call with the same state still
    // changes nothing.
    m_iconified = iconified;
    LKApplication* application = LKApplication::sharedApplication();
    if (!application)
        return;
    // As the system tells the rest of the application around the delegate's calls.
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    if (iconified) {
        center->postNotification(kLKApplicationWillResignActiveNotification);
        application->applicationDidEnterBackground();
    } else {
        application->applicationWillEnterForeground();
        center->postNotification(kLKApplicationDidBecomeActiveNotification);
    }
}

void LKWindowGLSurface::windowIconified(GLFWwindow* window, int iconified)
{
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    if (surface)
        surface->setIconified(iconified == GLFW_TRUE);
}

void LKWindowGLSurface::characterTyped(GLFWwindow* window, unsigned int codepoint)
{
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    if (surface && surface->m_delegate)
        surface->m_delegate->characterTyped(codepoint);
}

void LKWindowGLSurface::keyChanged(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    (void)scancode;
    (void)mods;
    auto* surface = static_cast<LKWindowGLSurface*>(glfwGetWindowUserPointer(window));
    // Releases are ignored; repeats count, so a held backspace deletes again and again.
    if (!surface || !surface->m_delegate || (action != GLFW_PRESS && action != GLFW_REPEAT))
        return;
    // Only backspace and the two enter keys reach the delegate; text itself arrives through
    // characterTyped.
    if (key == GLFW_KEY_BACKSPACE)
        surface->m_delegate->keyPressed(LKSurfaceKey::kBackspace);
    else if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER)
        surface->m_delegate->keyPressed(LKSurfaceKey::kEnter);
}

} // namespace lark
