/*
 * Rejects a side that is not positive, returns null for a window when windows cannot be opened,
 * and otherwise builds a window or an off-screen surface.
 */
#include "platform/LKGLSurface.h"

#include "platform/LKHeadlessGLSurface.h"
#include "platform/LKWindowGLSurface.h"

namespace lark {

std::unique_ptr<LKGLSurface> LKGLSurface::create(Kind kind, int width, int height, const char* title)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (kind == kWindow) {
        if (!LKWindowGLSurface::canOpenWindows())
            return nullptr;
        return std::unique_ptr<LKGLSurface>(new LKWindowGLSurface(width, height, title));
    }
    return std::unique_ptr<LKGLSurface>(new LKHeadlessGLSurface(width, height));
}

} // namespace lark
