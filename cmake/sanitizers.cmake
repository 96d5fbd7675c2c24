# LAMINA_SANITIZE=ON builds every library, program, test and benchmark with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang or GCC). Any report stops the program with a non-zero status,
# so a test, a build step that runs the lamina tool, or a capture fails on the first one.
#
# Every executable links sanitizer_options.c, which gives the runtimes their defaults (stack
# traces, no recovery from undefined behaviour, the leak suppressions in leak_suppressions.txt,
# and why one check is off), so the same holds without any environment variable. ASAN_OPTIONS, UBSAN_OPTIONS and
# LSAN_OPTIONS still override them.
# -O1 with line tables only (after the build type's own -O and -g, so these win): the usual
# setting for sanitised code, quicker to compile than full debug info, and reports still name
# file and line.
set(lamina_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -O1)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND lamina_sanitize_flags -gline-tables-only)
endif()
add_compile_options(${lamina_sanitize_flags})
add_link_options(-fsanitize=address,undefined)

add_library(lamina_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.c)
target_compile_definitions(lamina_sanitizer_options PRIVATE
  LAMINA_LEAK_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.txt")
# Only executables take the object: a static library holding it would be left unread anyway.
link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:lamina_sanitizer_options>)
