// For tests and fuzz targets: event-stream frames written by hand, apart from
// the package's own code (its own CRC-32, its own byte layout), so that the
// decoder is checked against an independent encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kez::protocol::eventstream::testframes {

// CRC-32 (IEEE, reflected 0xEDB88320), bit by bit.
inline uint32_t Crc32(std::string_view data, uint32_t crc = 0) {
  crc = ~crc;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string BE(uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

// One header: its name, type byte and the value bytes after the type byte.
struct H {
  std::string name;
  uint8_t type;
  std::string value;
};

inline H Str(std::string name, std::string_view text) { return {std::move(name), 7, BE(text.size(), 2) + std::string(text)}; }
inline H Bin(std::string name, std::string_view bytes) { return {std::move(name), 6, BE(bytes.size(), 2) + std::string(bytes)}; }
inline H Bool(std::string name, bool v) { return {std::move(name), static_cast<uint8_t>(v ? 0 : 1), ""}; }
inline H Int(std::string name, uint8_t type, int64_t v) {
  int width = type == 2 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 8;
  return {std::move(name), type, BE(static_cast<uint64_t>(v), width)};
}

inline std::string Block(const std::vector<H>& headers) {
  std::string b;
  for (const auto& h : headers) {
    b.push_back(static_cast<char>(h.name.size()));
    b += h.name;
    b.push_back(static_cast<char>(h.type));
    b += h.value;
  }
  return b;
}

// A whole frame around a header block and a payload, lengths and CRCs right.
inline std::string FrameOf(const std::string& block, std::string_view payload) {
  std::string prelude = BE(16 + block.size() + payload.size(), 4) + BE(block.size(), 4);
  std::string head = prelude + BE(Crc32(prelude), 4);
  std::string body = head + block + std::string(payload);
  return body + BE(Crc32(body), 4);
}

inline std::string Frame(const std::vector<H>& headers, std::string_view payload) {
  return FrameOf(Block(headers), payload);
}

}  // namespace kez::protocol::eventstream::testframes
