#pragma once
// A desktop window through GLFW with an OpenGL ES 2 context from the platform's native context
// API. Frames are drawn into the window's own framebuffer; mouse buttons become touches, one per
// pressed button; typed characters and the editing keys go to the delegate's text input;
// minimising the window sends the application to the background.

#include "platform/LKGLSurface.h"

#include <string>

struct GLFWwindow;

namespace lark {

class LKWindowGLSurface : public LKGLSurface {
public:
    // False when no display can be reached. The window itself is made with the context.
    static bool canOpenWindows();

    // Size in points.
    LKWindowGLSurface(int width, int height, const char* title);
    ~LKWindowGLSurface() override;

    Kind kind() const override { return kWindow; }

    bool createContext(const LKGLSurfaceFormat& format) override;
    bool makeCurrent() override;
    bool isCurrent() const override;
    void destroyContext() override;

    bool hasOwnFramebuffer() const override { return true; }

    float boundsWidth() const override;
    float boundsHeight() const override;
    int pixelWidth() const override;
    int pixelHeight() const override;
    float contentScaleFactor() const override;
    void setContentScaleFactor(float factor) override;

    void present() override;

    void pollEvents() override;
    bool isCloseRequested() const override;
    void requestClose() override;

    // The window was minimised (true) or restored (false): the shared application, if any, enters
    // the background or comes back to the foreground. A repeated state changes nothing.
    void setIconified(bool iconified);
    bool isIconified() const { return m_iconified; }

private:
    static void mouseButtonChanged(GLFWwindow* window, int button, int action, int mods);
    static void cursorMoved(GLFWwindow* window, double x, double y);
    static void framebufferResized(GLFWwindow* window, int width, int height);
    static void windowIconified(GLFWwindow* window, int iconified);
    static void characterTyped(GLFWwindow* window, unsigned int codepoint);
    static void keyChanged(GLFWwindow* window, int key, int scancode, int action, int mods);

    int m_width;
    int m_height;
    std::string m_title;
    GLFWwindow* m_window = nullptr;
    // Bit n set while mouse button n is down; its touch has the id n + 1.
    unsigned int m_pressedButtons = 0;
    // The pointer as of the event being handled, in points.
    double m_cursorX = 0.0;
    double m_cursorY = 0.0;
    bool m_iconified = false;
};

} // namespace lark
