#pragma once
// GL tests run against OpenGL ES 2.0 exactly, so that code needing a later version fails here too.

#include <cstdlib>

namespace lark::testing {

inline void requireGLES2()
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
}

} // namespace lark::testing
