# Writes OUT with the project version and, in a git checkout, `git describe`: run at every
# build, and the file is rewritten only when its text changes, so nothing rebuilds needlessly.
set(describe "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty --tags
                  WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE describe
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(text "lamina ${VERSION}")
if(describe)
  set(text "${text} (git ${describe})")
endif()
set(content "// Generated at build time: the text `lamina --version` prints.\n#pragma once\n#define LAMINA_VERSION_TEXT \"${text}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
