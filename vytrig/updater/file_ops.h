// File operations of the test-suite update: whole-file writes that report
// every failure (a full disk included), copies of the regular files of a
// folder, and the folder of the running executable. Stateless; safe from
// any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/result/result.h"

namespace vytrig::updater {

// Creates or empties `path` (mode before the file-creation mask) and writes
// `content` into it.
base::Status WriteWholeFile(const std::string& path, const std::string& content, mode_t mode = 0666);

// Copies the regular file `src` (links followed) to `dst`, created or
// emptied with mode 0666 before the mask. "<src> is not a file" for
// anything else.
base::Status copyFile(const std::string& srcFileName, const std::string& dstFileName);

// Names of the regular files directly in `srcDir` (links, folders and
// special files left out), sorted.
base::Result<std::vector<std::string>> listAllFilesInADir(const std::string& srcDir);

// copyFile of every name of listAllFilesInADir(srcDir) into dstDir, in
// order; the first failure ends it.
base::Status copyAllFilesInDirectory(const std::string& srcDir, const std::string& dstDir);

// The folder of the running executable.
base::Result<std::string> getCurrentWorkingDir();

// A folder made with a random name under `parent`, removed with what it
// holds when the object goes away.
class ScratchDir {
 public:
  static base::Result<ScratchDir> Make(const std::string& parent, const std::string& prefix);
  ScratchDir(ScratchDir&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  // Removes it now; the failure is the caller's to report.
  std::error_code Remove();

 private:
  explicit ScratchDir(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Whether `name` can be a folder directly inside another: not empty, no
// "/", neither "." nor "..".
bool IsPlainFolderName(const std::string& name);

}  // namespace vytrig::updater
