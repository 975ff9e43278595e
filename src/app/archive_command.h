#pragma once
// `velmo archive list|pack|unpack`: its options (filled by cli.cpp) and what it does.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

namespace velmo::app {

struct ArchiveOptions {
  std::filesystem::path archive;             // list, unpack: the archive; pack: the one written
  std::vector<std::filesystem::path> files;  // pack: the members, named by their file names
  std::filesystem::path directory;           // unpack: where the members go
  uint8_t key = 0x00;                        // the directory key
};

// Return the process exit status: 0 done, 1 the input was refused or a file could not be read
// or written (then nothing was written). Warnings go to `err` and do not change the status.
int run_archive_list(const ArchiveOptions& options, std::ostream& out, std::ostream& err);
int run_archive_pack(const ArchiveOptions& options, std::ostream& err);
int run_archive_unpack(const ArchiveOptions& options, std::ostream& err);

}  // namespace velmo::app
