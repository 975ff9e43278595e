#pragma once
// PO files, read and written with gettext's own library, so that what `velmo text` writes is
// what gettext's tools and translators' editors read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo::tools::text {

struct PoReference {
  std::string file;
  uint32_t offset = 0;  // written in the reference's line-number place
};

struct PoEntry {
  std::string context;
  std::string id;
  std::string translation;
  bool fuzzy = false;
  std::string comments;  // extracted comments, one line each
  std::vector<PoReference> references;
  int translation_line = 0;  // of its msgstr, when read from a file
};

// The entries in file order, the header left out. A file gettext cannot read ends the process
// after its messages (the library does not return from a fatal error); other problems come
// back in `error`.
std::optional<std::vector<PoEntry>> read_po(const std::filesystem::path& file, std::string& error);

// The file with a UTF-8 header and the entries; false with `error` when it cannot be written.
bool write_po(const std::filesystem::path& file, const std::vector<PoEntry>& entries,
              std::string& error);

}  // namespace velmo::tools::text
