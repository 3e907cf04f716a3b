// SHA-384 checksum of a folder tree: every file's own SHA-384 listed by its
// path relative to the folder, then the SHA-384 of that listing. The
// qualification report records it so that a locally changed suite folder
// can be told apart. Stateless; safe from any thread.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::vytutils {

struct FolderChecksum {
  std::string Checksum;  // 96 lower-case hex digits
  std::string FileList;  // "<relative path>: <digest>\n" per file, sorted
};

// On failure the error carries the cause; FileListOnError receives the
// listing when only the last step (an empty listing) failed.
base::Result<FolderChecksum> CalculateFolderChecksum(const std::string& folderPath,
                                                     std::string* fileListOnError = nullptr);

// SHA-384 of a file's bytes, streamed; symbolic links are followed.
base::Result<std::string> FileSha384(const std::string& filePath);

// SHA-384 of a text; an empty text is refused.
base::Result<std::string> StringSha384(const std::string& text);

}  // namespace vytrig::vytutils
