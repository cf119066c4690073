#include "AppDelegate.h"

#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"

#include <GLES2/gl2.h>

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching()
{
    lark::LKDirectorCaller::sharedDirectorCaller()->setFrameHandler(&AppDelegate::drawFrame);
    if (lark::EAGLView* view = lark::EAGLView::sharedEGLView())
        view->setDrawSceneHandler(&AppDelegate::drawFrame);
    setAnimationInterval(1.0 / 60);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { }

void AppDelegate::applicationWillEnterForeground() { }

void AppDelegate::drawFrame()
{
    lark::EAGLView* view = lark::EAGLView::sharedEGLView();
    if (!view)
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view->swapBuffers();
}
