#pragma once
// A GLES2 context without a surface, current on the calling thread while the object lives.
// Enough for GL state queries; nothing is drawn.

#include <string>

namespace lark::testing {

class HeadlessGLContext {
public:
    HeadlessGLContext();
    ~HeadlessGLContext();

    bool isReady() const { return m_ready; }
    // Why the context could not be made.
    const std::string& error() const { return m_error; }

    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
    bool m_ready = false;
    std::string m_error;
};

} // namespace lark::testing
