# The web build (`./build.sh web`, configured with emcmake): the engine and its test suite as
# WebAssembly, the tests run under node. Debian's emscripten has its C and C++ libraries prebuilt
# but no libpng, zlib or FreeType (those come as "ports" that download their sources, which
# fails offline), so the host pieces that need them are left out (src/CMakeLists.txt) and so
# are the tests of those pieces (tests/CMakeLists.txt).

# emcc's JavaScript optimizer needs the acorn module from Debian's node-acorn, which sits in
# /usr/share/nodejs: Debian's own node looks there, a node from elsewhere does not.
set(VELMO_NODE_PATH /usr/share/nodejs CACHE PATH "Where emcc's node finds acorn")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VELMO_NODE_PATH})

# The test runner of a cross build. emcmake names node with --experimental-wasm-threads, which
# node 20 refuses; and the loader of this emscripten fetches the .wasm with fetch() whenever
# fetch exists, which node 18 and later have, and which cannot read a file path: without fetch
# it reads the file.
find_program(VELMO_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMO_NODE} --no-experimental-fetch)

# The engine ends a run by throwing ProgramExit; emscripten turns exceptions off unless asked,
# at compile and at link time alike. WebAssembly's own exceptions, not -fexceptions: that
# older scheme sends every call out of a function with a cleanup through a JavaScript
# trampoline, which made the interpreter turn 2.7 times as slow as native (2.0 times with
# these; docs/performance.md). Node 18 and browsers since 2022 run them; Debian ships the C++
# libraries built for them (the "-except" variants).
set(VELMO_WEB_EXCEPTIONS -fwasm-exceptions)
target_compile_options(velmo_flags INTERFACE ${VELMO_WEB_EXCEPTIONS})
target_link_options(velmo_flags INTERFACE ${VELMO_WEB_EXCEPTIONS})

# Memory: a session holds 1.85 MiB of PC and the tests build several at a time.
# NODERAWFS gives the program node's own file system, so the tests' temporary game
# directories, the fixtures and the docs they read are the real ones (node only: the page
# builds its own file system).
set(VELMO_WEB_LINK_OPTIONS -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB -sEXIT_RUNTIME=1)
set(VELMO_WEB_NODE_OPTIONS -sNODERAWFS=1 -sENVIRONMENT=node)
target_link_options(velmo_flags INTERFACE ${VELMO_WEB_LINK_OPTIONS})

# GoogleTest from the sources Debian ships (package googletest), compiled with emcc here.
if(VELMO_TESTS)
  set(VELMO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the web build")
  if(NOT EXISTS ${VELMO_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "The web build compiles GoogleTest from ${VELMO_GTEST_SOURCE}: "
                        "install Debian's googletest package")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${VELMO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main)
    target_compile_options(${lib} PRIVATE ${VELMO_WEB_EXCEPTIONS} -w)
  endforeach()
endif()
