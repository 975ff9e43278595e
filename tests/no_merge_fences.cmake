# Fails when a source, build or documentation file still holds what a merge leaves behind: a
# conflict marker, or a fence comment pair ("---- NAME ----" ... "---- end NAME ----") put around
# a block only so that branches editing the same file would meet without a conflict.
#   cmake -DSOURCE_DIR=DIR -P no_merge_fences.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false
  ${SOURCE_DIR}/src/* ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.sh
  ${SOURCE_DIR}/tests/*.mjs ${SOURCE_DIR}/tests/*.txt ${SOURCE_DIR}/tests/*.cmake
  ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.txt
  ${SOURCE_DIR}/bench/* ${SOURCE_DIR}/cmake/* ${SOURCE_DIR}/scripts/* ${SOURCE_DIR}/docs/*
  ${SOURCE_DIR}/demo/*.vs ${SOURCE_DIR}/demo/*.vsi ${SOURCE_DIR}/demo/*.txt ${SOURCE_DIR}/web/*
  ${SOURCE_DIR}/tools/* ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/build.sh
  ${SOURCE_DIR}/README.md)
set(found "")
foreach(file ${files})
  # This file names the patterns it looks for.
  if(file STREQUAL CMAKE_CURRENT_LIST_FILE)
    continue()
  endif()
  file(STRINGS ${file} lines
    REGEX "^(<<<<<<< |>>>>>>> |=======$)|^[ \t]*(#|//|<!--) ---- end [^-]* ----")
  foreach(line ${lines})
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "left behind by a merge:${found}")
endif()
