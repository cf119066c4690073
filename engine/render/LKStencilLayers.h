#pragma once
// The stencil bits shared by everything that clips with the stencil buffer: clipping nodes and
// clipping layouts take one bit per nesting level from one counter, so a clip drawn inside another
// keeps the outer one's bit.

#include <GLES2/gl2.h>

namespace lark {

class LKStencilLayers {
public:
    // The frame buffer's stencil bits; -1 until read.
    static int bits();
    // Reads them from the current frame buffer.
    static void readBits();
    static void readBitsOnce();

    // Takes the next bit for a clip: its mask and the mask of it and every outer bit. False, with
    // nothing taken, when the buffer has no bit left (the clip then draws without clipping).
    static bool enter(GLuint& mask, GLuint& maskUpToHere);
    static void leave();
    // The bit of the innermost clip being drawn; -1 outside any.
    static int currentLayer();
};

// The stencil state a clip changes, to be put back afterwards. Each step first sends the quads
// gathered so far, which belong under the state before it.
struct LKStencilState {
    // Saves the state, then turns the stencil test on with writes to the clip's bit only and
    // depth writes off, for drawing the clip's shape.
    void beginWriting(GLuint mask);
    // Whatever is drawn next sets the clip's bit (or clears it) and shows nothing.
    void drawInto(GLuint mask, bool set) const;
    // Depth writes as they were before; what is drawn next shows where the clip's bit and every
    // outer clip's bit are set.
    void showContent(GLuint maskUpToHere) const;

    GLboolean enabled;
    GLint writeMask;
    GLint func;
    GLint ref;
    GLint valueMask;
    GLint fail;
    GLint passDepthFail;
    GLint passDepthPass;
    GLboolean depthWriteMask;

    void save();
    void restore() const;
};

} // namespace lark
