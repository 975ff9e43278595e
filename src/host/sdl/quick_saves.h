#pragma once
// Where the window's quick saves go and which one F9 loads: snapshot files named
// velmo-NNNN.snap in the save directory, the first free number for a new one, the one written
// last for a load.

#include <filesystem>
#include <optional>

namespace velmo::host::sdl {

class QuickSaves {
 public:
  explicit QuickSaves(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // A name that no file has yet.
  std::filesystem::path next_file();
  // The quick save written last, if there is one.
  std::optional<std::filesystem::path> newest() const;

 private:
  std::filesystem::path dir_;
  int next_ = 1;
};

}  // namespace velmo::host::sdl
