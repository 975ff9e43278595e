#include "tools/asm/includes.h"

#include <algorithm>
#include <string_view>

#include "common/message_text.h"

namespace velmo::tools {

namespace {

constexpr int max_depth = 16;
constexpr std::string_view directive = ".include";

// The quoted name of an include line, or nullopt for any other line. An include line holds
// the directive, one double-quoted name and at most a comment.
std::optional<std::string> include_name(std::string_view line, bool& malformed) {
  malformed = false;
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line.substr(start, directive.size()) != directive) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(start + directive.size());
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  const size_t close = rest.size() > 1 && rest.front() == '"' ? rest.find('"', 1) : rest.npos;
  if (close == std::string_view::npos || close == 1) {
    malformed = true;
    return std::nullopt;
  }
  std::string_view after = rest.substr(close + 1);
  after.remove_prefix(std::min(after.size(), after.find_first_not_of(" \t\r")));
  if (!after.empty() && after.front() != ';') {
    malformed = true;
    return std::nullopt;
  }
  return std::string(rest.substr(1, close - 1));
}

struct Expander {
  const SourceReader& read;
  const std::vector<std::filesystem::path>& search;
  ExpandedSource out;
  std::vector<std::filesystem::path> open;  // the files being expanded, outermost first
  int from = -1;                            // the include line of the file being expanded

  void error(const SourceLine& at, const std::string& message) {
    out.errors.push_back(printable(at.file.string()) + ":" + std::to_string(at.line) +
                         ": error: " + message + included_from(out, at));
  }

  void expand(const std::filesystem::path& file, const std::string& text) {
    open.push_back(file.lexically_normal());
    size_t pos = 0;
    int number = 0;
    while (pos <= text.size()) {
      const size_t end = std::min(text.find('\n', pos), text.size());
      const std::string_view line(text.data() + pos, end - pos);
      const SourceLine here{file, ++number, from};
      bool malformed = false;
      if (const std::optional<std::string> name = include_name(line, malformed)) {
        include(here, *name, file.parent_path());
      } else if (malformed) {
        error(here, ".include takes one file name in double quotes");
      } else if (end < text.size() || !line.empty()) {
        out.text.append(line);
        out.text.push_back('\n');
        out.lines.push_back(here);
      }
      pos = end + 1;
    }
    open.pop_back();
  }

  void include(const SourceLine& at, const std::string& name, const std::filesystem::path& beside) {
    if (open.size() >= max_depth) {
      error(at, "includes nest more than " + std::to_string(max_depth) + " deep");
      return;
    }
    // The including file's directory, then the search directories: the first that holds it.
    std::vector<std::filesystem::path> places{beside / name};
    for (const std::filesystem::path& dir : search) places.push_back(dir / name);
    std::optional<std::string> text;
    std::filesystem::path path;
    for (const std::filesystem::path& place : places) {
      if (std::find(open.begin(), open.end(), place.lexically_normal()) != open.end()) {
        error(at, "\"" + printable(place.string()) + "\" includes itself");
        return;
      }
      path = place;
      if ((text = read(place))) break;
    }
    if (!text) {
      std::string looked;
      for (const std::filesystem::path& dir : search) {
        looked += (looked.empty() ? " (nor in " : ", ") + printable(dir.string());
      }
      error(at, "cannot read \"" + printable(places.front().string()) + "\"" +
                    (looked.empty() ? looked : looked + ")"));
      return;
    }
    const int outer = from;
    from = static_cast<int>(out.includes.size());
    out.includes.push_back(at);
    expand(path, *text);
    from = outer;
  }
};

}  // namespace

std::string included_from(const ExpandedSource& source, const SourceLine& line) {
  std::string s;
  // Each include line comes before the lines it brings in, so the chain always ends.
  for (int i = line.from; i >= 0 && static_cast<size_t>(i) < source.includes.size();
       i = source.includes[static_cast<size_t>(i)].from) {
    const SourceLine& at = source.includes[static_cast<size_t>(i)];
    s += (s.empty() ? " (included from " : ", included from ") + printable(at.file.string()) + ":" +
         std::to_string(at.line);
  }
  return s.empty() ? s : s + ")";
}

ExpandedSource expand_includes(const std::filesystem::path& file, const std::string& text,
                               const SourceReader& read,
                               const std::vector<std::filesystem::path>& search) {
  Expander x{read, search, {}, {}, -1};
  x.expand(file, text);
  return std::move(x.out);
}

}  // namespace velmo::tools
