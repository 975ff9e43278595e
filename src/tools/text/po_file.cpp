#include "tools/text/po_file.h"

#include <dlfcn.h>
#include <gettext-po.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <type_traits>

// libgettextpo 0.21 keeps some strings it allocates (the joined extracted comments it hands out,
// a message's context, comment lines it parses) past po_file_free; they grow with the file read,
// not with use. LeakSanitizer, when linked in, is told they are the library's, and not to list
// the suppressions it used after every message a command prints.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgettextpo\n";
}
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace velmo::tools::text {

namespace {

// gettext's library is loaded when a PO file is first read or written, not linked: it and the
// Unicode library it needs would otherwise be loaded and relocated by every start of velmo.
// A name the header maps to a versioned symbol (po_file_read) is bound by that symbol's name.
#define VELMO_PO_NAME(name) #name
#define VELMO_PO_SYMBOL(name) VELMO_PO_NAME(name)
// clang-format off
#define VELMO_PO_FUNCTIONS(X) \
  X(po_file_create) \
  X(po_file_free) \
  X(po_file_read) \
  X(po_file_write) \
  X(po_filepos_file) \
  X(po_filepos_start_line) \
  X(po_message_add_filepos) \
  X(po_message_create) \
  X(po_message_extracted_comments) \
  X(po_message_filepos) \
  X(po_message_insert) \
  X(po_message_is_fuzzy) \
  X(po_message_is_obsolete) \
  X(po_message_iterator) \
  X(po_message_iterator_free) \
  X(po_message_msgctxt) \
  X(po_message_msgid) \
  X(po_message_msgstr) \
  X(po_message_set_extracted_comments) \
  X(po_message_set_fuzzy) \
  X(po_message_set_msgctxt) \
  X(po_message_set_msgid) \
  X(po_message_set_msgstr) \
  X(po_next_message)
// clang-format on

struct Gettextpo {
#define VELMO_PO_FIELD(name) \
  decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  VELMO_PO_FUNCTIONS(VELMO_PO_FIELD)
#undef VELMO_PO_FIELD
  std::string error;  // why it could not be loaded
};

Gettextpo load_gettextpo() {
  Gettextpo g;
  void* library = dlopen(VELMO_GETTEXTPO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    g.error = std::string("gettext's PO library cannot be loaded: ") + dlerror() + '\n';
    return g;
  }
  bool ok = true;
#define VELMO_PO_BIND(name)                                             \
  g.name = reinterpret_cast<decltype(g.name)>(                          \
      dlsym(library, VELMO_PO_SYMBOL(name))); /* NOLINT: dlsym's way */ \
  ok = ok && g.name != nullptr;
  VELMO_PO_FUNCTIONS(VELMO_PO_BIND)
#undef VELMO_PO_BIND
  if (!ok)
    g.error = "gettext's PO library " VELMO_GETTEXTPO_LIBRARY " lacks a function velmo calls\n";
  return g;
}

// Loaded once a process; the library stays loaded until the end.
const Gettextpo& gettextpo() {
  static const Gettextpo g = load_gettextpo();
  return g;
}

std::string& problems() {
  static std::string collected;
  return collected;
}

// Whether the library reported an error (not only warnings) since problems() was cleared.
bool& had_error() {
  static bool error = false;
  return error;
}

void clear_problems() {
  problems().clear();
  had_error() = false;
}

void note(int severity, const char* filename, size_t line, const char* text) {
  if (severity != PO_SEVERITY_WARNING) had_error() = true;
  std::string& p = problems();
  if (filename != nullptr) {
    p += filename;
    if (line != static_cast<size_t>(-1)) p += ':' + std::to_string(line);
    p += ": ";
  }
  p += text != nullptr ? text : "";
  if (!p.empty() && p.back() != '\n') p += '\n';
  if (severity == PO_SEVERITY_FATAL_ERROR) {
    // The library must not be returned to: say what it found and stop.
    std::fputs(p.c_str(), stderr);
    std::exit(1);
  }
}

void on_error(int severity, po_message_t, const char* filename, size_t line, size_t, int,
              const char* text) {
  note(severity, filename, line, text);
}

void on_error2(int severity, po_message_t, const char* filename1, size_t line1, size_t, int,
               const char* text1, po_message_t, const char* filename2, size_t line2, size_t, int,
               const char* text2) {
  note(PO_SEVERITY_ERROR, filename1, line1, text1);
  note(severity, filename2, line2, text2);
}

const po_xerror_handler handler{on_error, on_error2};

struct FileFree {
  void operator()(po_file_t f) const { gettextpo().po_file_free(f); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;

struct IteratorFree {
  void operator()(po_message_iterator_t i) const { gettextpo().po_message_iterator_free(i); }
};
using Iterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

std::string text_of(const char* s) {
  return s != nullptr ? std::string(s) : std::string();
}

// The line of each msgstr keyword that starts a line, in file order: the library keeps no
// line numbers of its own for a message.
std::vector<int> translation_lines(const std::filesystem::path& file) {
  std::vector<int> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.starts_with("msgstr")) lines.push_back(n);
  }
  return lines;
}

constexpr const char* header =
    "Project-Id-Version: velmo game texts\n"
    "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
    "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
    "Language-Team: LANGUAGE <LL@li.org>\n"
    "Language: \n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n";

}  // namespace

std::optional<std::vector<PoEntry>> read_po(const std::filesystem::path& file, std::string& error) {
  const Gettextpo& g = gettextpo();
  if (!g.error.empty()) {
    error = g.error;
    return std::nullopt;
  }
  clear_problems();
  const PoFile po(g.po_file_read(file.string().c_str(), &handler));
  if (!po || had_error()) {
    error = problems().empty() ? "cannot read " + file.string() : problems();
    return std::nullopt;
  }
  const std::vector<int> lines = translation_lines(file);
  size_t line_index = 0;
  std::vector<PoEntry> entries;
  const Iterator it(g.po_message_iterator(po.get(), nullptr));
  while (po_message_t m = g.po_next_message(it.get())) {
    if (g.po_message_is_obsolete(m) != 0) continue;
    const int line = line_index < lines.size() ? lines[line_index] : 0;
    ++line_index;
    const std::string id = text_of(g.po_message_msgid(m));
    if (id.empty() && g.po_message_msgctxt(m) == nullptr) continue;  // the header
    PoEntry e;
    e.context = text_of(g.po_message_msgctxt(m));
    e.id = id;
    e.translation = text_of(g.po_message_msgstr(m));
    e.fuzzy = g.po_message_is_fuzzy(m) != 0;
    e.comments = text_of(g.po_message_extracted_comments(m));
    if (e.comments.ends_with('\n')) e.comments.pop_back();  // the library ends each line
    for (int i = 0;; ++i) {
      const po_filepos_t p = g.po_message_filepos(m, i);
      if (p == nullptr) break;
      e.references.push_back(
          {text_of(g.po_filepos_file(p)), static_cast<uint32_t>(g.po_filepos_start_line(p))});
    }
    e.translation_line = line;
    entries.push_back(std::move(e));
  }
  return entries;
}

bool write_po(const std::filesystem::path& file, const std::vector<PoEntry>& entries,
              std::string& error) {
  const Gettextpo& g = gettextpo();
  if (!g.error.empty()) {
    error = g.error;
    return false;
  }
  clear_problems();
  const PoFile po(g.po_file_create());
  {
    const Iterator it(g.po_message_iterator(po.get(), nullptr));
    po_message_t head = g.po_message_create();
    g.po_message_set_msgid(head, "");
    g.po_message_set_msgstr(head, header);
    g.po_message_insert(it.get(), head);
    for (const PoEntry& e : entries) {
      po_message_t m = g.po_message_create();
      if (!e.context.empty()) g.po_message_set_msgctxt(m, e.context.c_str());
      g.po_message_set_msgid(m, e.id.c_str());
      g.po_message_set_msgstr(m, e.translation.c_str());
      if (!e.comments.empty()) g.po_message_set_extracted_comments(m, e.comments.c_str());
      for (const PoReference& r : e.references) {
        g.po_message_add_filepos(m, r.file.c_str(), r.offset);
      }
      if (e.fuzzy) g.po_message_set_fuzzy(m, 1);
      g.po_message_insert(it.get(), m);
    }
  }
  if (g.po_file_write(po.get(), file.string().c_str(), &handler) == nullptr || had_error()) {
    error = problems().empty() ? "cannot write " + file.string() : problems();
    return false;
  }
  return true;
}

}  // namespace velmo::tools::text
