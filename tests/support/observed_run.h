#pragma once
// A session over scripts held in memory that writes one of its observer files (the statement
// trace, the text log) into a temporary folder, for the tests of what those files say.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/dos_files.h"
#include "support/assemble.h"
#include "support/temp_dir.h"

namespace velmo::test {

using ObserverFileOption = std::optional<std::filesystem::path> app::SessionOptions::*;

struct ObservedRun {
  TempDir dir;
  std::shared_ptr<platform::MemoryDirectory> files = std::make_shared<platform::MemoryDirectory>();
  std::ostringstream console, diagnostics;
  std::unique_ptr<app::Session> session;

  // `scripts`: each game file's name and source; start.scr runs, and `option` names the file
  // `observed.txt` in the temporary folder.
  ObservedRun(const std::map<std::string, std::string>& scripts, ObserverFileOption option,
              bool reusable = false) {
    for (const auto& [name, source] : scripts) files->game[name] = assemble_script(source);
    app::SessionOptions o;
    o.pc.dos.directory = files;
    o.command_tail = " start.scr";
    o.max_ticks = 100;
    o.*option = dir / "observed.txt";
    o.reusable = reusable;
    o.console = &console;
    o.diagnostics = &diagnostics;
    session = std::make_unique<app::Session>(std::move(o));
  }

  // What the observer file holds now.
  std::string text() const {
    const std::vector<unsigned char> bytes = dir.read("observed.txt");
    return {bytes.begin(), bytes.end()};
  }
};

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace velmo::test
