#pragma once
// `velmo font bake|info`: bitmap fonts baked into one glyph file, which a build without a font
// library (the browser's) serves the font service from; its options are filled by cli.cpp.

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace velmo::app {

struct FontOptions {
  std::optional<std::filesystem::path> font16;  // bake: default as `velmo run` finds it
  std::optional<std::filesystem::path> font8;
  std::filesystem::path file;  // bake: the glyph file to write; info: the one to show
};

// Return the process exit status: 0 done, 1 a font or file could not be read, used or written.
int run_font_bake(const FontOptions& options, std::ostream& err);
int run_font_info(const FontOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
