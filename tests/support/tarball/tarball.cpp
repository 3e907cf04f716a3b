#include "tests/support/tarball/tarball.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tests::support::tarball {
namespace {

void Put(char* field, size_t size, const std::string& text) {
  if (text.size() > size) throw std::invalid_argument("tar field too long: " + text);
  std::memcpy(field, text.data(), text.size());
}

// size - 1 octal digits, zero-padded, then a NUL.
void Octal(char* field, size_t size, unsigned long long value) {
  for (size_t i = size - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
  field[size - 1] = '\0';
}

}  // namespace

void Tarball::Entry(const std::string& name, char type, unsigned mode, const std::string& content,
                    const std::string& link) {
  char h[512] = {};
  Put(h, 100, name);
  Octal(h + 100, 8, mode);
  Octal(h + 108, 8, 0);
  Octal(h + 116, 8, 0);
  Octal(h + 124, 12, content.size());
  Octal(h + 136, 12, 1700000000);
  std::memset(h + 148, ' ', 8);
  h[156] = type;
  Put(h + 157, 100, link);
  std::memcpy(h + 257, "ustar\0" "00", 8);
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  Octal(h + 148, 7, sum);  // six digits and a NUL; the blank after stays
  bytes_.append(h, sizeof h);
  bytes_ += content;
  bytes_.append((512 - content.size() % 512) % 512, '\0');
}

Tarball& Tarball::File(const std::string& name, const std::string& content, unsigned mode) {
  Entry(name, '0', mode, content, "");
  return *this;
}
Tarball& Tarball::Dir(const std::string& name, unsigned mode) {
  Entry(name, '5', mode, "", "");
  return *this;
}
Tarball& Tarball::Symlink(const std::string& name, const std::string& target) {
  Entry(name, '2', 0777, "", target);
  return *this;
}
Tarball& Tarball::Hardlink(const std::string& name, const std::string& target) {
  Entry(name, '1', 0644, "", target);
  return *this;
}
Tarball& Tarball::Fifo(const std::string& name) {
  Entry(name, '6', 0644, "", "");
  return *this;
}

std::string Tarball::Tar() const { return bytes_ + std::string(1024, '\0'); }

std::string Gzip(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace tests::support::tarball
