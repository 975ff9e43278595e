#include "app/font_open.h"

#include <iostream>
#include <string>

#include "app/file_io.h"
#include "common/message_text.h"
#include "host/fonts/jis_font_source.h"

namespace velmo::app {

namespace {}  // namespace

std::shared_ptr<const host::fonts::CellFont> open_font(
    host::fonts::FontRole role, const std::optional<std::filesystem::path>& given,
    std::ostream& err) {
  const bool wide = role == host::fonts::FontRole::wide;
  const std::filesystem::path file = given.value_or(host::fonts::default_font(role));
  try {
    return host::fonts::load_font(role, file);
  } catch (const host::fonts::FontError& e) {
    err << "velmo: the " << (wide ? "16-dot" : "8x16") << " font " << quoted(file) << ' '
        << e.what() << "; ";
    if (given) {
      err << "give a BDF or PCF font in " << host::fonts::charset_name(role) << " to "
          << (wide ? "--font16" : "--font8") << '\n';
    } else {
      err << "install the Debian package " << host::fonts::default_font_package << " or give "
          << (wide ? "--font16" : "--font8") << " FILE\n";
    }
    return nullptr;
  }
}

std::unique_ptr<host::fonts::GlyphFontSource> open_glyphs(const std::filesystem::path& file,
                                                          std::ostream& err) {
  try {
    return std::make_unique<host::fonts::GlyphFontSource>(host::fonts::read_glyph_file(file));
  } catch (const host::fonts::FontError& e) {
    err << "velmo: the glyph file " << quoted(file) << ' ' << e.what()
        << "; make one with velmo font bake\n";
    return nullptr;
  }
}

}  // namespace velmo::app
