# Writes OUTPUT, the source that holds BUILD_COMMIT (build_commit.h): the commit SOURCE_DIR
# has checked out, or "" when SOURCE_DIR is not the top of a git checkout (a tarball, even one
# unpacked inside another repository's folder) or git is not installed. The file is written
# only when its text changes, so that a build at the same commit compiles nothing again.
# Usage: cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE.cpp -P build_commit.cmake
set(commit "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} rev-parse --show-toplevel WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE top_status)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(top_status EQUAL 0 AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(top_status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND ${GIT_PROGRAM} rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE head_status)
    if(head_status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
      set(commit "${head}")
    endif()
  endif()
endif()

set(text "// Made by command/build_commit.cmake when view-steps is built.\n#include \"build_commit.h\"\n\nconst char BUILD_COMMIT[] = \"${commit}\";\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
