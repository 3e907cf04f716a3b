#include "kez-sdk/private/protocol/eventstream/eventstreamapi/reader.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <typeinfo>

#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::eventstreamapi {

namespace {

// The code and message of an error message of the stream.
class MessageError final : public kezerr::Error {
 public:
  MessageError(std::string code, std::string msg) : code_(std::move(code)), msg_(std::move(msg)) {}
  std::string Code() const override { return code_; }
  std::string Message() const override { return msg_; }
  kezerr::Err OrigErr() const override { return nullptr; }
  std::string What() const override { return code_ + ": " + msg_; }

 private:
  std::string code_, msg_;
};

// The name of a value's type and its text, for the message of an exception
// that names no error type.
std::pair<std::string, std::string> Describe(const Unmarshaler& u) {
  if (auto* rec = dynamic_cast<const shape::Record*>(&u)) return {rec->Descriptor().name, rec->String()};
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(u).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && name ? name : typeid(u).name();
  std::free(name);
  return {type, "{}"};
}

}  // namespace

EventReader::EventReader(std::shared_ptr<eventstream::Decoder> decoder, std::shared_ptr<PayloadUnmarshaler> payload,
                         UnmarshalerLookup lookup)
    : decoder_(std::move(decoder)), payload_(std::move(payload)), lookup_(std::move(lookup)) {
  payload_buf_.reserve(10 * 1024);
}

std::unique_ptr<EventReader> NewEventReader(std::shared_ptr<eventstream::Decoder> decoder,
                                            std::shared_ptr<PayloadUnmarshaler> payload, UnmarshalerLookup lookup) {
  return std::make_unique<EventReader>(std::move(decoder), std::move(payload), std::move(lookup));
}

std::pair<std::shared_ptr<Unmarshaler>, kezerr::Err> EventReader::ReadEvent() {
  auto [msg, err] = decoder_->Decode(payload_buf_);
  if (err) return {nullptr, err};
  // The next message is decoded into the same storage, whatever happens here.
  struct GiveBack {
    eventstream::Message& msg;
    std::string& buf;
    ~GiveBack() {
      if (msg.Payload) buf = std::move(*msg.Payload);
      buf.clear();
    }
  } give_back{msg, payload_buf_};

  auto [type, terr] = GetHeaderString(msg, ":message-type");
  if (terr) return {nullptr, terr};
  if (type == "event" || type == "exception") {
    const char* header = type == "event" ? ":event-type" : ":exception-type";
    auto [name, nerr] = GetHeaderString(msg, header);
    if (nerr) return {nullptr, nerr};
    auto [u, lerr] = lookup_(name);
    if (lerr) return {nullptr, lerr};
    if (auto uerr = u->UnmarshalEvent(*payload_, msg)) return {nullptr, uerr};
    if (type == "event") return {u, nullptr};
    if (auto as_error = std::dynamic_pointer_cast<const kezerr::ErrorValue>(u)) return {nullptr, as_error};
    auto [vtype, vtext] = Describe(*u);
    return {nullptr, std::make_shared<MessageError>(
                         "SerializationError",
                         fmt::format("event stream exception {} mapped to non-error {}, {}", name, vtype, vtext))};
  }
  if (type == "error") {
    auto [code, cerr] = GetHeaderString(msg, ":error-code");
    if (cerr) return {nullptr, cerr};
    auto [text, merr] = GetHeaderString(msg, ":error-message");
    if (merr) return {nullptr, merr};
    return {nullptr, std::make_shared<MessageError>(code, text)};
  }
  return {nullptr, std::make_shared<UnknownMessageTypeError>(type, msg.Clone())};
}

std::pair<std::string, kezerr::Err> GetHeaderString(const eventstream::Message& msg, const std::string& name) {
  auto v = msg.Headers.Get(name);
  if (!v) return {"", kezerr::Plain(fmt::format("error header {} not present", name))};
  auto* s = dynamic_cast<const eventstream::StringValue*>(v.get());
  if (!s) return {"", kezerr::Plain("error header value is not a string, eventstream." + v->TypeName())};
  return {s->Get(), nullptr};
}

}  // namespace kez::protocol::eventstreamapi
