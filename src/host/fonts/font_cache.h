#pragma once
// Fonts read once and kept as glyph files in the user's cache directory, so that later starts
// skip unpacking and decoding them. An entry is keyed by the font file's path, size and
// modification time and by the cell, and carries a checksum of its bytes; an entry that is
// stale, damaged or unreadable is never trusted: the font is read again and the entry rebuilt.

#include <filesystem>
#include <optional>

#include "host/fonts/cell_font.h"

namespace velmo::host::fonts {

// $XDG_CACHE_HOME/velmo, else $HOME/.cache/velmo; none when neither variable is set (or
// VELMO_FONT_CACHE is "off").
std::optional<std::filesystem::path> font_cache_directory();

// The font of `file` in width x height cells as the entry in `dir` holds it, when that entry
// was made from the file as it stands now and is whole; none otherwise.
std::optional<CellFont> cached_cell_font(const std::filesystem::path& dir,
                                         const std::filesystem::path& file, int width, int height);

// Makes or replaces the entry of `file` in `dir`. A cache is a help only: a failure is ignored.
void keep_cell_font(const std::filesystem::path& dir, const std::filesystem::path& file,
                    const CellFont& font);

}  // namespace velmo::host::fonts
