#pragma once
// Prints the pending GL error, if any, with the function and line that looked for it.

namespace lark {

void LKPrintGLError(const char* function, int line);

} // namespace lark

#define LK_CHECK_GL_ERROR() lark::LKPrintGLError(__func__, __LINE__)
