// GLFW, opened when the first window is asked for: off-screen runs never load the window system.

#include "platform/LazyLibrary.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// Defines glfwLibrary, the GLFW library found by the soname LARK_SONAME_GLFW, and a forwarding
// function for each GLFW call listed, with the same name and signature as GLFW's own. Each
// forwarder looks up its real function by name on its first call and keeps that address for every
// later call. The library opens at whichever forwarder runs first, so a glfwSetErrorCallback made
// before glfwInit already opens it. A missing library or symbol is never reported through a return
// value such as glfwInit's: the process prints the reason and exits with status 127.
LARK_LAZY_LIBRARY(glfwLibrary, LARK_SONAME_GLFW)

LARK_LAZY_FUNCTION(glfwLibrary(), int, glfwInit, (void), ())
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWerrorfun, glfwSetErrorCallback, (GLFWerrorfun callback), (callback))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwDefaultWindowHints, (void), ())
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwWindowHint, (int hint, int value), (hint, value))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWwindow*, glfwCreateWindow,
    (int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share),
    (width, height, title, monitor, share))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwDestroyWindow, (GLFWwindow * window), (window))
LARK_LAZY_FUNCTION(glfwLibrary(), int, glfwWindowShouldClose, (GLFWwindow * window), (window))
LARK_LAZY_FUNCTION(
    glfwLibrary(), void, glfwSetWindowShouldClose, (GLFWwindow * window, int value), (window, value))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwGetWindowSize, (GLFWwindow * window, int* width, int* height),
    (window, width, height))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwGetFramebufferSize,
    (GLFWwindow * window, int* width, int* height), (window, width, height))
LARK_LAZY_FUNCTION(
    glfwLibrary(), void, glfwSetWindowUserPointer, (GLFWwindow * window, void* pointer), (window, pointer))
LARK_LAZY_FUNCTION(glfwLibrary(), void*, glfwGetWindowUserPointer, (GLFWwindow * window), (window))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWwindowiconifyfun, glfwSetWindowIconifyCallback,
    (GLFWwindow * window, GLFWwindowiconifyfun callback), (window, callback))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWframebuffersizefun, glfwSetFramebufferSizeCallback,
    (GLFWwindow * window, GLFWframebuffersizefun callback), (window, callback))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwPollEvents, (void), ())
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWkeyfun, glfwSetKeyCallback, (GLFWwindow * window, GLFWkeyfun callback),
    (window, callback))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWcharfun, glfwSetCharCallback,
    (GLFWwindow * window, GLFWcharfun callback), (window, callback))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWmousebuttonfun, glfwSetMouseButtonCallback,
    (GLFWwindow * window, GLFWmousebuttonfun callback), (window, callback))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWcursorposfun, glfwSetCursorPosCallback,
    (GLFWwindow * window, GLFWcursorposfun callback), (window, callback))
LARK_LAZY_FUNCTION(
    glfwLibrary(), void, glfwGetCursorPos, (GLFWwindow * window, double* x, double* y), (window, x, y))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwMakeContextCurrent, (GLFWwindow * window), (window))
LARK_LAZY_FUNCTION(glfwLibrary(), GLFWwindow*, glfwGetCurrentContext, (void), ())
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwSwapBuffers, (GLFWwindow * window), (window))
LARK_LAZY_FUNCTION(glfwLibrary(), void, glfwSwapInterval, (int interval), (interval))
