#pragma once
// `.include "FILE"` lines of script source, replaced by the lines of FILE before assembly, so
// that scripts of one game can share their procedures (menus, windows) from one file. A name
// is looked for beside the including file first, then in each search directory in turn (the
// `-I` directories, then the installed library). Each line of the result remembers where it
// came from, for error messages.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo::tools {

struct SourceLine {
  std::filesystem::path file;
  int line = 0;   // from 1
  int from = -1;  // the .include line that brought the file in (ExpandedSource::includes), or -1
};

struct ExpandedSource {
  std::string text;
  std::vector<SourceLine> lines;     // one for each line of text
  std::vector<SourceLine> includes;  // the .include lines that were followed
  std::vector<std::string> errors;   // "FILE:LINE: error: message"; text is unusable when any
  bool ok() const { return errors.empty(); }
};

// " (included from FILE:LINE, included from FILE:LINE)", innermost first, for a line of an
// included file; empty for a line of the main file.
std::string included_from(const ExpandedSource& source, const SourceLine& line);

// The file's text, or nullopt when it cannot be read.
using SourceReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Includes nest up to 16 deep; a file that includes itself, directly or not, is an error.
ExpandedSource expand_includes(const std::filesystem::path& file, const std::string& text,
                               const SourceReader& read,
                               const std::vector<std::filesystem::path>& search = {});

}  // namespace velmo::tools
