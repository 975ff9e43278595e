#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.h"

namespace velmo::host::sdl {

namespace {

using OpenFn = SdlHost* (*)(SdlOptions*, std::string*);

constexpr const char* module_name = "libvelmo_window.so";

// Where the module may stand: beside the program, in lib/velmo beside its bin directory (as
// installed), and where the build made it (for the tests' programs, which stand elsewhere).
std::vector<std::filesystem::path> module_places() {
  std::vector<std::filesystem::path> places;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(program.parent_path() / module_name);
    places.push_back(program.parent_path().parent_path() / "lib" / "velmo" / module_name);
  }
#ifdef VELMO_WINDOW_MODULE_BUILT
  places.emplace_back(VELMO_WINDOW_MODULE_BUILT);
#endif
  return places;
}

// The module's entry, loaded on the first call; a module once loaded stays for the process,
// as the hosts it made run its code.
OpenFn load_module() {
  static std::mutex mutex;
  static OpenFn open = nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  if (open != nullptr) return open;
  std::string why;
  for (const std::filesystem::path& place : module_places()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(place, ec)) continue;
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = dlerror();
      why = error != nullptr ? error : place.string();
      continue;
    }
    open = reinterpret_cast<OpenFn>(dlsym(handle, "velmo_open_sdl_host"));  // NOLINT
    if (open != nullptr) return open;
    why = place.string() + " is no window module of velmo";
  }
  throw std::runtime_error(why.empty() ? std::string("the window module ") + module_name +
                                             " is not installed"
                                       : "the window module cannot be loaded: " + why);
}

}  // namespace

std::unique_ptr<SdlHost> open_sdl_host(SdlOptions options) {
  const OpenFn open = load_module();
  std::string error;
  SdlHost* host = open(&options, &error);
  if (host == nullptr) throw std::runtime_error(error);
  return std::unique_ptr<SdlHost>(host);
}

}  // namespace velmo::host::sdl
