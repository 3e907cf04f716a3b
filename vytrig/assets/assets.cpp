#include "vytrig/assets/assets.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

namespace vytrig::assets {
namespace detail {
namespace {

// A Go-style quoted text: between double quotes, with \" and \\ escaped.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

base::Result<std::string> Gunzip(std::span<const unsigned char> in) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return base::Fail("unable to start decompression");
  z.next_in = const_cast<unsigned char*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<unsigned char*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      std::string why = rc == Z_BUF_ERROR ? "unexpected EOF" : (z.msg ? z.msg : "invalid gzip data");
      inflateEnd(&z);
      return base::Fail(why);
    }
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

}  // namespace

base::Result<std::string> AssetFrom(const Table& table, std::string_view name) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  auto it = table.find(key);
  if (it == table.end()) return base::Fail(fmt::format("Asset {} not found", name));
  auto bytes = Gunzip(it->second);
  if (!bytes) {
    base::Error cause(fmt::format("Read {}: {}", Quoted(it->first), bytes.error().What()));
    return base::Fail(base::Error(fmt::format("Asset {} can't read by error: {}", name, cause.What()), cause));
  }
  return std::move(*bytes);
}

}  // namespace detail

base::Result<std::string> Asset(std::string_view name) { return detail::AssetFrom(detail::EmbeddedFiles(), name); }

}  // namespace vytrig::assets
