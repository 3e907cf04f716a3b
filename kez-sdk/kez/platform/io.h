// Byte-stream interfaces of the SDK: readers that may also seek, close and
// report their remaining length, tested with dynamic_cast the way callers ask
// "can this reader seek". A stream object is used by one thread at a time
// unless its own type says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::platform {

// n bytes were read; n == 0 with no error is the end of the stream.
struct ReadResult {
  size_t n = 0;
  kezerr::Err err;
};

class Reader {
 public:
  virtual ~Reader() = default;
  virtual ReadResult Read(char* buf, size_t len) = 0;
};

enum class Whence { Start, Current, End };

struct SeekResult {
  int64_t pos = 0;
  kezerr::Err err;
};

class Seeker {
 public:
  virtual ~Seeker() = default;
  virtual SeekResult Seek(int64_t offset, Whence whence) = 0;
};

class Closer {
 public:
  virtual ~Closer() = default;
  virtual kezerr::Err Close() = 0;
};

// Readers that know how many bytes they have left.
class Lenner {
 public:
  virtual ~Lenner() = default;
  virtual int64_t Len() const = 0;
};

using ReaderPtr = std::shared_ptr<Reader>;

// An in-memory reader over its own copy of the bytes.
class BytesReader final : public Reader, public Seeker, public Lenner {
 public:
  explicit BytesReader(std::string data) : data_(std::move(data)) {}
  ReadResult Read(char* buf, size_t len) override;
  SeekResult Seek(int64_t offset, Whence whence) override;
  int64_t Len() const override { return pos_ >= data_.size() ? 0 : static_cast<int64_t>(data_.size() - pos_); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  size_t pos_ = 0;
};

// Reads to the end of the stream.
std::pair<std::string, kezerr::Err> ReadAll(Reader& r);

// The failures of a read that needs a fixed number of bytes: none were left
// (the normal end of a stream of records), or the stream ended part way.
// Shared values: compare by identity.
const kezerr::Err& ErrEndOfData();
const kezerr::Err& ErrUnexpectedEndOfData();

// Reads exactly len bytes: ErrEndOfData when the stream had none left,
// ErrUnexpectedEndOfData when it ended part way, or the reader's error.
kezerr::Err ReadFull(Reader& r, char* buf, size_t len);

// Seeker or Closer of a reader when it offers one, else nullptr.
inline Seeker* AsSeeker(Reader* r) { return dynamic_cast<Seeker*>(r); }
inline Closer* AsCloser(Reader* r) { return dynamic_cast<Closer*>(r); }

}  // namespace kez::platform
