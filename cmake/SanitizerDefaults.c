// Default sanitizer options of every program built with the sanitizers; ASAN_OPTIONS still adds to
// and overrides them.
//
// intercept_tls_get_addr=0: GCC 12's runtime guesses the bounds of a thread's dynamic TLS block
// (that of a library opened at run time, such as the LLVM that Mesa's llvmpipe loads) from a header
// in the 16 bytes before it, which only old glibc versions wrote. Whenever the block lands 16 bytes
// past a page boundary it reads the allocator's own chunk header as that header, and LeakSanitizer's
// exit check dies scanning the made-up range ("Tracer caught signal 11"). Current glibc allocates
// these blocks with plain malloc, for which the guess yields no range at all, and the leak check
// reaches them through the thread's TLS vector anyway: not intercepting the call loses nothing.

__attribute__((visibility("default"), used)) const char* __asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}
