#pragma once
// The GL blend factors a node draws with, and the interface of nodes that let scripts set them.

#include <GLES2/gl2.h>

namespace lark {

struct _lkBlendFunc {
    GLenum src;
    GLenum dst;
};
typedef _lkBlendFunc lkBlendFunc;

class LKBlendProtocol {
public:
    virtual void setBlendFunc(lkBlendFunc blendFunc) = 0;
    virtual lkBlendFunc getBlendFunc() = 0;

protected:
    ~LKBlendProtocol() = default;
};

} // namespace lark
