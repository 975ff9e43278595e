# The settings of build-asan, loaded with `cmake -C`: one clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer that runs the whole test suite and also gives the fuzzers, so that
# `./build.sh test` compiles the sources twice in all (this and the warnings build).
set(CMAKE_C_COMPILER clang CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER clang++ CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(VELMO_WERROR ON CACHE BOOL "")
set(VELMO_SANITIZE ON CACHE BOOL "")
set(VELMO_FUZZ ON CACHE BOOL "")
set(VELMO_BENCH OFF CACHE BOOL "")
