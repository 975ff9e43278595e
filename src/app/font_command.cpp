#include "app/font_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/file_io.h"
#include "app/font_open.h"
#include "common/message_text.h"
#include "format/glyph_file.h"
#include "host/fonts/glyph_bake.h"
#include "host/fonts/glyph_font_source.h"

namespace velmo::app {

namespace fg = format::glyph_file;

namespace {}  // namespace

int run_font_bake(const FontOptions& o, std::ostream& err) {
  const auto wide = open_font(host::fonts::FontRole::wide, o.font16, err);
  if (!wide) return 1;
  const auto narrow = open_font(host::fonts::FontRole::narrow, o.font8, err);
  if (!narrow) return 1;
  const std::vector<uint8_t> bytes = fg::write(host::fonts::bake_glyphs(*wide, *narrow));
  std::ofstream out(o.file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    err << "velmo: cannot write " << quoted(o.file) << '\n';
    return 1;
  }
  return 0;
}

int run_font_info(const FontOptions& o, std::ostream& out, std::ostream& err) {
  fg::GlyphFile file;
  try {
    file = host::fonts::read_glyph_file(o.file);
  } catch (const host::fonts::FontError& e) {
    err << "velmo: the glyph file " << quoted(o.file) << ' ' << e.what() << '\n';
    return 1;
  }
  out << "glyph file, version " << fg::version << ", " << file.fonts.size()
      << (file.fonts.size() == 1 ? " font\n" : " fonts\n");
  for (const fg::Font& f : file.fonts) {
    out << f.width << "x" << f.height << " " << printable(f.charset) << ": " << f.glyph_count()
        << " glyphs in " << f.ranges.size() << (f.ranges.size() == 1 ? " range" : " ranges")
        << '\n';
    // Six ranges a line, in hex as the codes of the font's encoding.
    for (size_t i = 0; i < f.ranges.size(); ++i) {
      const fg::Range& r = f.ranges[i];
      out << (i % 6 == 0 ? "  " : " ") << hex(r.first, 4);
      if (r.count > 1) out << "-" << hex(r.first + r.count - 1, 4);
      out << (i % 6 == 5 || i + 1 == f.ranges.size() ? "\n" : "");
    }
  }
  return 0;
}

}  // namespace velmo::app
