# LAMINA_SANITIZE=ON builds every library, program, test and benchmark with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang or GCC). Any report stops the program with a non-zero status,
# so a test, a build step that runs the lamina tool, or a capture fails on the first one.
#
# Every executable links sanitizer_options.c, which gives the runtimes their defaults (stack
# traces, no recovery from undefined behaviour, the leak suppressions in leak_suppressions.txt,
# and why one check is off), so the same holds without any environment variable. ASAN_OPTIONS, UBSAN_OPTIONS and
# LSAN_OPTIONS still override them.
set(lamina_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
add_compile_options(${lamina_sanitize_flags})
add_link_options(-fsanitize=address,undefined)

add_library(lamina_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.c)
target_compile_definitions(lamina_sanitizer_options PRIVATE
  LAMINA_LEAK_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.txt")
# Only executables take the object: a static library holding it would be left unread anyway.
link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:lamina_sanitizer_options>)
