# One place for the flags every target of the project shares.
add_library(velmo_flags INTERFACE)
target_compile_options(velmo_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
if(VELMO_WERROR)
  target_compile_options(velmo_flags INTERFACE -Werror)
endif()
if(VELMO_SANITIZE)
  target_compile_options(velmo_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(velmo_flags INTERFACE -fsanitize=address,undefined)
endif()
if(VELMO_FUZZ)
  target_compile_options(velmo_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
