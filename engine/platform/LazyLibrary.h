#pragma once
// Shared libraries opened when one of their functions is first called, so that starting the program
// does not pay for libraries the first frames never use (HTTP, SQLite, image formats beyond PNG, the
// window system). Each such library has a file of forwarding functions, named and typed as in the
// library's own header, made with LARK_LAZY_FUNCTION.

namespace lark {

class LazyLibrary {
public:
    // The soname as the dynamic loader looks it up, e.g. "libcurl.so.4".
    explicit LazyLibrary(const char* soname);

    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Whether the library can be opened; opens it on the first call. Safe on any thread.
    bool isAvailable();
    // The address of the library's function. Without the library or the function the program cannot
    // go on: it says why and ends with status 127, as the dynamic loader does at start-up.
    void* function(const char* name);

    const char* soname() const { return m_soname; }

private:
    const char* m_soname;
    void* m_handle;
    bool m_opened;
};

} // namespace lark

// Defines accessor() in the file's anonymous namespace: the library of that soname, made on first use.
#define LARK_LAZY_LIBRARY(accessor, soname)                                                                  \
    namespace {                                                                                              \
    lark::LazyLibrary& accessor()                                                                            \
    {                                                                                                        \
        static lark::LazyLibrary library(soname);                                                            \
        return library;                                                                                      \
    }                                                                                                        \
    }

// Defines a function of a lazily opened library that forwards to the library's own; the library's
// header must be included first, so that the compiler checks the signature against it.
#define LARK_LAZY_FUNCTION(library, returnType, name, parameters, arguments)                                 \
    returnType name parameters                                                                               \
    {                                                                                                        \
        using Function = returnType(*) parameters;                                                           \
        static const Function real = reinterpret_cast<Function>((library).function(#name));                  \
        return real arguments;                                                                               \
    }
