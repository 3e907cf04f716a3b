// libFuzzer target: the event-stream decoder and reader. The bytes are read
// as a stream of messages twice: as they are, and with every frame's two
// checksums made right (so that headers, payloads and message types are
// reached); every outcome must be an event or an error. Built by fuzz
// builds (-DVYT_FUZZ=ON with clang 16, see the README).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kez-sdk/private/protocol/eventstream/eventstreamapi/reader.h"
#include "kez-sdk/private/protocol/eventstream/test_frames.h"

namespace {

namespace es = kez::protocol::eventstream;
namespace api = kez::protocol::eventstreamapi;
namespace tf = es::testframes;

struct Any final : api::Unmarshaler {
  std::string copy;
  kez::kezerr::Err UnmarshalEvent(kez::protocol::PayloadUnmarshaler&, const es::Message& msg) override {
    copy = msg.Payload.value_or("");
    for (auto& h : msg.Headers) (void)h.Value->String();
    return nullptr;
  }
};

// Rewrites the prelude and message checksums of each frame the lengths
// delimit; stops where a length runs past the end.
std::string FixChecksums(std::string s) {
  size_t at = 0;
  while (at + 12 <= s.size()) {
    uint32_t total = 0;
    for (int i = 0; i < 4; ++i) total = (total << 8) | static_cast<unsigned char>(s[at + i]);
    if (total < 16 || at + total > s.size()) break;
    s.replace(at + 8, 4, tf::BE(tf::Crc32(std::string_view(s).substr(at, 8)), 4));
    s.replace(at + total - 4, 4, tf::BE(tf::Crc32(std::string_view(s).substr(at, total - 4)), 4));
    at += total;
  }
  return s;
}

void ReadAll(std::string bytes, bool dump) {
  std::vector<es::DecoderOption> opts;
  if (dump) opts.push_back(es::DecodeWithLogger(std::make_shared<kez::LoggerFunc>([](const std::string&) {})));
  auto decoder = std::make_shared<es::Decoder>(std::make_shared<kez::platform::BytesReader>(std::move(bytes)), opts);
  auto payload = std::make_shared<kez::protocol::HandlerPayloadUnmarshal>();
  auto reader = api::NewEventReader(decoder, payload, [](const std::string& name) {
    return std::pair<std::shared_ptr<api::Unmarshaler>, kez::kezerr::Err>(
        name.empty() ? nullptr : std::make_shared<Any>(), name.empty() ? kez::kezerr::Plain("no name") : nullptr);
  });
  for (int i = 0; i < 64; ++i) {
    auto [ev, err] = reader->ReadEvent();
    if (err && !kez::kezerr::As<api::UnknownMessageTypeError>(err)) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadAll(bytes, size % 2 == 0);
  ReadAll(FixChecksums(bytes), size % 2 == 1);
  return 0;
}
