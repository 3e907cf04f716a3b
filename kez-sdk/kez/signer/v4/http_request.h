// The plain HTTP request view the version-4 signer works on: method, URL
// (escaped path and raw query), host override, header multimap, content length
// and an optional rewindable body. A request is a value owned by one caller;
// it must not be signed from two threads at once (signing rewrites it).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result/result.h"

namespace kez::signer::v4 {

using TimePoint = std::chrono::system_clock::time_point;

// Header names are kept exactly as given: two entries may differ only in
// letter case, and the signer merges them. Iteration is in byte order of the
// names, which makes the merge order deterministic.
using Header = std::map<std::string, std::vector<std::string>>;

// Replaces every value of `name` (exact name) with the one value.
void SetHeader(Header& h, const std::string& name, std::string value);
// The first value of `name` (exact name), or "" when there is none.
std::string GetHeader(const Header& h, const std::string& name);

struct Url {
  std::string scheme;     // "https"
  std::string opaque;     // "//host/path" form, rarely used; empty otherwise
  std::string host;       // may carry ":port"
  std::string path;       // the escaped path as it travels on the wire
  std::string raw_query;  // without the leading "?"

  // scheme "://" host path ["?" raw_query], or scheme ":" opaque ["?" raw_query].
  std::string String() const;
};

enum class Whence { Begin, Current, End };

// A request body. Reads return 0 at the end. Implementations need not be
// thread-safe: the request that holds the body is used by one thread at a time.
class Body {
 public:
  virtual ~Body() = default;
  virtual base::Result<size_t> Read(std::span<char> buf) = 0;
  virtual bool Seekable() const = 0;
  // Answers the new position from the start.
  virtual base::Result<int64_t> Seek(int64_t offset, Whence whence) = 0;
  // The body's type name, used in the unseekable-body error.
  virtual std::string TypeName() const = 0;
};

// A seekable body over bytes held in memory.
class MemoryBody : public Body {
 public:
  explicit MemoryBody(std::string data) : data_(std::move(data)) {}
  base::Result<size_t> Read(std::span<char> buf) override;
  bool Seekable() const override { return true; }
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override;
  std::string TypeName() const override { return "MemoryBody"; }
  int64_t Position() const { return pos_; }

 private:
  std::string data_;
  int64_t pos_ = 0;
};

struct HttpRequest {
  std::string method = "GET";
  Url url;
  std::string host;  // host override; empty means the URL's host
  Header header;
  int64_t content_length = 0;
  std::shared_ptr<Body> body;  // attached by the signer unless told not to
};

}  // namespace kez::signer::v4
