# The VGA's port numbers (3C0h to 3DFh) stand in one file of the sources, platform/vga_ports.h,
# which the device and the engine's drawing both take them from; a bare number anywhere else
# is a second copy that can drift.
#
#   cmake -DSOURCE_DIR=src -P vga_ports_once.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P vga_ports_once.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(home "platform/vga_ports.h")
if(NOT EXISTS "${SOURCE_DIR}/${home}")
  message(FATAL_ERROR "${SOURCE_DIR}/${home} is missing")
endif()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(port "0[xX]3[cCdD][0-9a-fA-F]")
set(faults 0)
foreach(file IN LISTS files)
  if(file STREQUAL home)
    continue()
  endif()
  # The number followed by anything but a further hex digit (0x3D00 is not a port).
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${port}([^0-9a-fA-F]|$)")
  foreach(line IN LISTS lines)
    message(SEND_ERROR "${file}: a VGA port written out again: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} VGA port numbers outside ${home}")
endif()
