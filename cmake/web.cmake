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
set(VELMO_WEB_EXCEPTIONS -fwasm-exceptions CACHE STRING
    "How the web build throws: -fwasm-exceptions, or -fexceptions for the page (ASYNCIFY)")
target_compile_options(velmo_flags INTERFACE ${VELMO_WEB_EXCEPTIONS})
target_link_options(velmo_flags INTERFACE ${VELMO_WEB_EXCEPTIONS})

# Memory: a session holds 1.85 MiB of PC and the tests build several at a time.
# NODERAWFS gives the program node's own file system, so the tests' temporary game
# directories, the fixtures and the docs they read are the real ones (node only: the page
# builds its own file system).
# The page's runtime lives on after main, for the runs the page starts (VELMO_WEB_PAGE below).
option(VELMO_WEB_PAGE "Build the web page (needs -DVELMO_WEB_EXCEPTIONS=-fexceptions)" OFF)
set(VELMO_WEB_LINK_OPTIONS -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB)
if(NOT VELMO_WEB_PAGE)
  list(APPEND VELMO_WEB_LINK_OPTIONS -sEXIT_RUNTIME=1)
endif()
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

# The page (VELMO_WEB_PAGE): index.html, its .js, .wasm and data file.
# The page sleeps in every wait through emscripten_sleep, which needs ASYNCIFY; binaryen's
# ASYNCIFY pass of this emscripten cannot handle WebAssembly's exceptions (it aborts on their
# try blocks), so the page is a build of its own with -fexceptions (./build.sh web makes it
# in build-page, next to the test build in build-web, and writes the page into build-web).
set(VELMO_PAGE_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where the page is written")
set(VELMO_PAGE_GAME "" CACHE PATH "The demo's game folder of a native build (its velm0.dat, velm1.dat)")
set(VELMO_PAGE_GLYPHS "" CACHE FILEPATH "A glyph file baked by a native build (velmo font bake)")
# The music: js-synthesizer from the npm registry (web/package.json, installed by ./build.sh web)
# and the General MIDI SoundFont of the window, served beside the page.
set(VELMO_PAGE_NPM ${PROJECT_SOURCE_DIR}/web/node_modules CACHE PATH
    "Where npm installed the page's packages (npm ci --prefix web)")
set(VELMO_PAGE_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2 CACHE FILEPATH
    "The SoundFont the page's music plays with")
function(velmo_web_page target)
  if(NOT VELMO_WEB_EXCEPTIONS STREQUAL "-fexceptions")
    message(FATAL_ERROR "The page sleeps with ASYNCIFY, which needs -DVELMO_WEB_EXCEPTIONS=-fexceptions")
  endif()
  foreach(file ${VELMO_PAGE_GAME}/velm0.dat ${VELMO_PAGE_GAME}/velm1.dat ${VELMO_PAGE_GLYPHS})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "The page preloads ${file}, which a native build makes "
                          "(./build.sh web does)")
    endif()
  endforeach()
  set(synthesizer ${VELMO_PAGE_NPM}/js-synthesizer)
  set(sound_files ${PROJECT_SOURCE_DIR}/web/sound.js ${synthesizer}/dist/js-synthesizer.min.js
      ${synthesizer}/dist/js-synthesizer.worklet.min.js ${VELMO_PAGE_SOUNDFONT})
  foreach(file ${sound_files} ${synthesizer}/externals/libfluidsynth-2.4.6.js)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "The page's music needs ${file}: npm ci --prefix web installs "
                          "js-synthesizer, Debian's timgm6mb-soundfont the SoundFont")
    endif()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sound_files} ${VELMO_PAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${synthesizer}/externals/libfluidsynth-2.4.6.js ${VELMO_PAGE_DIR}/libfluidsynth.js
    VERBATIM)
  set(shell ${PROJECT_SOURCE_DIR}/web/shell.html)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX .html
    RUNTIME_OUTPUT_DIRECTORY ${VELMO_PAGE_DIR} LINK_DEPENDS
    "${shell};${VELMO_PAGE_GAME}/velm0.dat;${VELMO_PAGE_GAME}/velm1.dat;${VELMO_PAGE_GLYPHS}")
  target_link_options(${target} PRIVATE
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=4194304 -sENVIRONMENT=web -sMINIFY_HTML=0
    -sFORCE_FILESYSTEM=1 -lidbfs.js "-sEXPORTED_RUNTIME_METHODS=['ccall']"
    "SHELL:--shell-file ${shell}"
    "SHELL:--preload-file ${VELMO_PAGE_GAME}/velm0.dat@/velmo/demo/velm0.dat"
    "SHELL:--preload-file ${VELMO_PAGE_GAME}/velm1.dat@/velmo/demo/velm1.dat"
    "SHELL:--preload-file ${VELMO_PAGE_GLYPHS}@/velmo/glyphs.vgf")
endfunction()
