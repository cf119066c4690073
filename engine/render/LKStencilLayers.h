#pragma once
// The stencil bits shared by everything that clips with the stencil buffer: clipping nodes and
// clipping layouts take one bit per nesting level from one counter, so a clip drawn inside another
// keeps the outer one's bit.

#include <GLES2/gl2.h>

namespace lark {

class LKStencilLayers {
public:
    // The window's stencil bits; -1 until read.
    static int bits();
    // Reads them from the current frame buffer. A target found without stencil is said again.
    static void readBits();
    static void readBitsOnce();

    // The stencil bits of the frame buffer drawn into now: a render texture's or a grid's may have
    // none where the window has some. Clips cannot work there, which is said once.
    static int targetBits();
    // The depth and stencil format for an off-screen copy of what the current frame buffer shows:
    // packed depth and stencil when it has a stencil, so that clips drawn into the copy clip as they
    // do there; 0 when it has none.
    static unsigned int copyDepthStencilFormat();

    // Takes the next bit for a clip in a target of so many bits: its mask and the mask of it and
    // every outer bit. False, with nothing taken, when the target has no bit left (the clip then
    // draws without clipping).
    static bool enter(int targetBits, GLuint& mask, GLuint& maskUpToHere);
    static void leave();
    // The bit of the innermost clip being drawn; -1 outside any.
    static int currentLayer();
};

// Drawing redirected into another frame buffer from inside clips: their bits are in the stencil
// left behind, so the new target starts unclipped, with every bit of its own stencil free.
struct LKStencilOuterClips {
    // Saves the stencil test, the write mask and the current layer; turns the test off and lets
    // clears reach every bit.
    void suspend();
    void resume() const;

    GLboolean enabled;
    GLint writeMask;
    int layer;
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
