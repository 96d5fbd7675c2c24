/* Defaults the sanitizer runtimes ask every program of a sanitised build for, and a dlclose
 * that keeps libraries loaded. */

const char *__asan_default_options(void);
const char *__ubsan_default_options(void);
const char *__lsan_default_options(void);

const char *__asan_default_options(void)
{
    /* Leaks are reported at exit; the suppressions name only leaks inside system libraries.
     * The allocation/deallocation pairing check is off: LLVM, which Mesa's software driver
     * compiles shaders with, frees with free() what its operator new allocated whenever the
     * driver drops a compiled shader, and a report of that kind cannot be suppressed by
     * library. Every other kind of error stays on.
     * Dynamic TLS is not tracked (intercept_tls_get_addr=0): on a loaded machine the leak check
     * at exit now and then read a driver thread's dynamic TLS block through a stale address and
     * died ("Tracer caught signal 11"), failing a capture that had finished cleanly. Only the GL
     * driver's threads use dynamic TLS; the program's own TLS and every stack are still scanned. */
    return "detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:"
           "alloc_dealloc_mismatch=0:intercept_tls_get_addr=0";
}

const char *__ubsan_default_options(void)
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char *__lsan_default_options(void)
{
    return "suppressions=" LAMINA_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

/* SDL closes the GL driver (EGL, Mesa's driver, LLVM) before the program ends. The driver's
 * leaks are then reported at exit from code that is no longer mapped, as "<unknown module>",
 * and no suppression can name them. Keeping every library mapped until exit lets the report
 * name the library, so leak_suppressions.txt can. Unloading a library frees no resource a
 * test or a capture relies on. */
int dlclose(void *handle);

int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
