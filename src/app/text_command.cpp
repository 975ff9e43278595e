#include "app/text_command.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "app/file_io.h"
#include "app/font_open.h"
#include "common/host_files.h"
#include "common/message_text.h"
#include "format/archive_directory.h"
#include "host/fonts/shift_jis.h"
#include "tools/archive/archive_file.h"
#include "tools/text/text_catalog.h"

namespace velmo::app {

namespace {

namespace ta = tools::archive;
using tools::text::NamedScript;

// gettext's library reads a PO file whole; this keeps it to what a game's texts could fill many
// times over.
constexpr std::uintmax_t po_file_limit = std::uintmax_t{1} << 28;

// One input as given: a compiled script, or an archive whose .SCR members are the scripts.
struct Input {
  std::filesystem::path path;
  bool archive = false;
  std::vector<uint8_t> bytes;
  std::vector<ta::Member> members;  // of an archive, in its order
};

bool is_script_name(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return end == ".SCR";
}

// An archive is a file whose directory reads without a warning under the key.
std::optional<Input> read_input(const std::filesystem::path& path, uint8_t key, std::ostream& err) {
  std::optional<std::vector<uint8_t>> bytes =
      read_bytes(path, format::archive::max_file_size, "a script or an archive", err);
  if (!bytes) return std::nullopt;
  Input in{path, false, std::move(*bytes), {}};
  try {
    const ta::Listing l = ta::list(in.bytes, key);
    if (l.warnings.empty() && !l.entries.empty()) {
      in.archive = true;
      for (const auto& e : l.entries)
        in.members.push_back({e.name, ta::member_data(in.bytes, l, e)});
    }
  } catch (const ta::ArchiveError&) {
    in.archive = false;
  }
  return in;
}

std::string game_name(const std::filesystem::path& path) {
  return ta::stored_name(path.filename().string());
}

std::vector<NamedScript> scripts_of(const Input& in) {
  if (!in.archive) return {{game_name(in.path), in.bytes}};
  std::vector<NamedScript> scripts;
  for (const ta::Member& m : in.members) {
    if (is_script_name(m.name)) scripts.push_back({m.name, m.data});
  }
  return scripts;
}

// The library's messages, one a line.
void report_lines(const std::string& text, std::ostream& err) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) err << "velmo: " << printable(line) << '\n';
}

// A new file at the path, put in place whole: a failed write leaves what stood there.
bool write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                 std::ostream& err) {
  const std::string problem = write_whole_file(path, bytes);
  if (!problem.empty()) err << "velmo: cannot write " << quoted(path) << ": " << problem << '\n';
  return problem.empty();
}

std::optional<std::vector<tools::text::PoEntry>> read_entries(const std::filesystem::path& po,
                                                              std::ostream& err) {
  if (!std::filesystem::is_regular_file(po)) {
    report_unreadable(po, std::filesystem::exists(po) ? "is no regular file" : "does not exist",
                      err);
    return std::nullopt;
  }
  std::error_code ec;
  if (std::filesystem::file_size(po, ec) > po_file_limit) {
    report_unreadable(po, "is larger than " + std::to_string(po_file_limit) + " bytes", err);
    return std::nullopt;
  }
  std::string error;
  std::optional<std::vector<tools::text::PoEntry>> entries = tools::text::read_po(po, error);
  if (!entries) report_lines(error, err);
  return entries;
}

}  // namespace

int run_text_extract(const TextOptions& o, std::ostream& err) {
  std::vector<NamedScript> scripts;
  for (const std::filesystem::path& p : o.inputs) {
    const std::optional<Input> in = read_input(p, o.key, err);
    if (!in) return 1;
    for (NamedScript& s : scripts_of(*in)) scripts.push_back(std::move(s));
  }
  std::vector<std::string> errors;
  const std::vector<tools::text::PoEntry> entries = tools::text::extract_entries(scripts, errors);
  for (const std::string& e : errors) err << "velmo: " << printable(e) << '\n';
  if (!errors.empty()) return 1;
  std::string error;
  if (!tools::text::write_po(o.output, entries, error)) {
    report_lines(error, err);
    return 1;
  }
  return 0;
}

int run_text_insert(const TextOptions& o, std::ostream& err) {
  const std::optional<std::vector<tools::text::PoEntry>> entries = read_entries(o.po, err);
  if (!entries) return 1;
  const auto translated = tools::text::translations(*entries);
  const std::string po_name = printable(o.po.string());
  // One input is written to OUT; several go into the folder OUT under their own names.
  const bool into_folder = o.inputs.size() > 1;
  std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> outputs;
  bool failed = false;
  for (const std::filesystem::path& p : o.inputs) {
    std::optional<Input> in = read_input(p, o.key, err);
    if (!in) return 1;
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    if (in->archive) {
      for (ta::Member& m : in->members) {
        if (!is_script_name(m.name)) continue;
        std::optional<std::vector<uint8_t>> s =
            tools::text::insert_translations({m.name, m.data}, translated, po_name, errors);
        if (s) m.data = std::move(*s);
      }
      if (errors.empty()) {
        try {
          bytes = ta::pack(in->members, o.key);
        } catch (const ta::ArchiveError& e) {
          errors.push_back(game_name(p) + ": " + e.what());
        }
      }
    } else if (std::optional<std::vector<uint8_t>> s = tools::text::insert_translations(
                   {game_name(p), in->bytes}, translated, po_name, errors)) {
      bytes = std::move(*s);
    }
    for (const std::string& e : errors) err << "velmo: " << printable(e) << '\n';
    failed = failed || !errors.empty();
    outputs.emplace_back(into_folder ? o.output / p.filename() : o.output, std::move(bytes));
  }
  if (failed) return 1;
  if (into_folder) {
    std::error_code ec;
    std::filesystem::create_directories(o.output, ec);
  }
  for (const auto& [path, bytes] : outputs) {
    if (!write_bytes(path, bytes, err)) return 1;
  }
  return 0;
}

int run_text_check(const TextOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<tools::text::PoEntry>> entries = read_entries(o.po, err);
  if (!entries) return 1;
  const auto wide = open_font(host::fonts::FontRole::wide, o.font16, err);
  const auto narrow = open_font(host::fonts::FontRole::narrow, o.font8, err);
  if (!wide || !narrow) return 1;
  const tools::text::GlyphCheck glyphs = [&](uint16_t code, bool is_wide) {
    if (!is_wide) return narrow->find(code).has_value();
    const std::optional<uint16_t> jis = host::fonts::shift_jis_to_jis(code);
    return jis && wide->find(*jis).has_value();
  };
  const std::vector<std::string> found =
      tools::text::check_entries(*entries, printable(o.po.string()), glyphs);
  for (const std::string& f : found) out << f << '\n';
  return found.empty() ? 0 : 1;
}

}  // namespace velmo::app
