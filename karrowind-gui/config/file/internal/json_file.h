// The file layer under the GUI's configuration files: whole-file JSON
// reads, atomic writes and removals, and the view of a file that a file
// set drives. Stateless functions; safe from any thread (callers serialise
// access to one path through the file set's lock).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "karrowind-gui/config/file/internal/codec.h"

namespace karrowind::config::file::internal {

// The file's JSON document, or nothing when the file does not exist. Empty
// content is an error like any other malformed document.
base::Result<std::optional<nlohmann::json>> ReadDocument(const std::string& path);

// Decodes the file into r; a missing file leaves r unchanged.
template <class R>
base::Status Read(const std::string& path, R& r) {
  auto doc = ReadDocument(path);
  if (!doc) return base::Fail(doc.error());
  if (!*doc) return {};
  return Decode(**doc, r);
}

// Writes the document indented by four blanks, with "<", ">" and "&"
// escaped, no trailing line break. The new content replaces the old in one
// step (a temporary file in the same folder, flushed, then renamed), so a
// crash leaves either file whole; a new file gets mode 0666 less the
// process's mask, a replaced one keeps its mode.
base::Status Write(const std::string& path, const Json& doc);

// Deletes the file; a missing file counts as removed.
base::Status Remove(const std::string& path);

// What a file set asks of each of its files.
class File {
 public:
  virtual ~File() = default;
  virtual base::Status Read() = 0;
  virtual base::Status Remove() = 0;
  virtual base::Status Write() = 0;
};

}  // namespace karrowind::config::file::internal
