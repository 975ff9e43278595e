# Every include between the folders of src/ runs down the layers docs/architecture.md draws:
# what each folder may include is listed here, one line a folder. The platform takes from the
# hosts only their two interfaces, host.h and font_source.h, and from the formats only the
# song bank that its music driver plays; the tools and the engine never
# meet; the app, at the top, may include everything.
#
#   cmake -DSOURCE_DIR=src -P source_layers.cmake

cmake_policy(SET CMP0057 NEW)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P source_layers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# FOLDER: the include prefixes it may use (a folder "x/" or one file "x/y.h").
set(allowed_common "common/")
set(allowed_format "format/")
set(allowed_host "host/;format/;common/")
set(allowed_platform "platform/;host/host.h;host/font_source.h;format/song_bank.h;common/")
set(allowed_engine "engine/;platform/;format/;common/")
set(allowed_tools "tools/;format/;common/")
set(folders common format host platform engine tools app)

file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(faults 0)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry IN_LIST folders)
    message(SEND_ERROR "src/${entry}/ is not among the layers (${folders}): place it here first")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

foreach(folder IN LISTS folders)
  if(folder STREQUAL "app")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp")
  if(NOT files)
    message(SEND_ERROR "no files under src/${folder}/")
    math(EXPR faults "${faults} + 1")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed_${folder})
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${target}" 0 ${length} head)
        if(head STREQUAL prefix)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        message(SEND_ERROR "src/${file} includes ${target}: ${folder}/ may include only "
                           "${allowed_${folder}}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes run up the layers of src/")
endif()
