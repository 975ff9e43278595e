#include "host/dump_writer.h"

#include <fstream>
#include <memory>
#include <stdexcept>

#ifndef __EMSCRIPTEN__
#include "host/png_writer.h"
#endif

namespace velmo::host {

bool write_dump_file(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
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
