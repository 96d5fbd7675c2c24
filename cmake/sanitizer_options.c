/* Defaults the sanitizer runtimes ask every program of a sanitised build for. */

const char *__asan_default_options(void);
const char *__ubsan_default_options(void);
const char *__lsan_default_options(void);

const char *__asan_default_options(void)
{
    /* Leaks are reported at exit; the suppressions name only leaks inside system libraries. */
    return "detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1";
}

const char *__ubsan_default_options(void)
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char *__lsan_default_options(void)
{
    return "suppressions=" LAMINA_LEAK_SUPPRESSIONS ":print_suppressions=0";
}
