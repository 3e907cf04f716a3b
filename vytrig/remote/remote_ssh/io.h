// Byte streams between the SSH layer and its users: a Reader hands out
// bytes until it reports the end, a Writer takes them until it is closed.
// An object is used by one thread at a time unless it says otherwise.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace vytrig::remote::remote_ssh {

class Reader {
 public:
  virtual ~Reader() = default;
  // Up to buf.size() bytes; 0 at the end of the stream.
  virtual base::Result<std::size_t> Read(std::span<char> buf) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual base::Status Write(std::string_view data) = 0;
  // Ends the stream; the far side sees its end.
  virtual base::Status Close() = 0;
};

// The bytes of a text, then the end.
std::shared_ptr<Reader> StringReader(std::string data);
// A file of this machine, opened for reading; closed with the reader.
base::Result<std::shared_ptr<Reader>> OpenFileReader(const std::string& path);
// Reads to the end.
base::Result<std::string> ReadAll(Reader& in);

}  // namespace vytrig::remote::remote_ssh
