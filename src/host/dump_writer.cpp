#include "host/dump_writer.h"

#include <memory>
#include <stdexcept>

#include "common/host_files.h"

#ifndef __EMSCRIPTEN__
#include "host/png_writer.h"
#endif

namespace velmo::host {

std::string write_dump_file(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  return write_whole_file(file, bytes, OtherTarget::write_into);
}

void write_screenshot(Machine& machine, const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
  // The web build has no libpng.
  (void)machine;
  throw std::runtime_error("cannot write " + file.string() +
                           ": this build of velmo writes no PNG files");
#else
  // 1.2 MB of pixels: too much for the stack.
  auto frame = std::make_unique<Frame>();
  machine.render(*frame);
  write_png(file, *frame);
#endif
}

}  // namespace velmo::host
