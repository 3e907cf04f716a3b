// Turns the messages of an event stream into the service's typed events, or
// into errors: exception messages become the service's error values, error
// messages coded errors, other message types UnknownMessageTypeError. An
// EventReader is used by one thread (the stream's reader).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/private/protocol/eventstream/eventstream.h"
#include "kez-sdk/private/protocol/handlers.h"

namespace kez::protocol::eventstreamapi {

// An event or exception type of a service: fills itself from a message.
class Unmarshaler {
 public:
  virtual ~Unmarshaler() = default;
  virtual kezerr::Err UnmarshalEvent(PayloadUnmarshaler& payload, const eventstream::Message& msg) = 0;
};

// A fresh, empty value for an event or exception type name, or an error for
// a name the service does not declare.
using UnmarshalerLookup = std::function<std::pair<std::shared_ptr<Unmarshaler>, kezerr::Err>(const std::string&)>;

class EventReader {
 public:
  EventReader(std::shared_ptr<eventstream::Decoder> decoder, std::shared_ptr<PayloadUnmarshaler> payload,
              UnmarshalerLookup lookup);

  // The next event, or the error that ends it: the decoder's failures as
  // they are (platform::ErrEndOfData() at the end of the stream), the
  // service's error for an exception, a coded error for an error message,
  // UnknownMessageTypeError for any other type. A message's payload is
  // valid only until the next call: unmarshalers copy what they keep.
  std::pair<std::shared_ptr<Unmarshaler>, kezerr::Err> ReadEvent();

 private:
  std::shared_ptr<eventstream::Decoder> decoder_;
  std::shared_ptr<PayloadUnmarshaler> payload_;
  UnmarshalerLookup lookup_;
  std::string payload_buf_;  // reused from message to message
};

std::unique_ptr<EventReader> NewEventReader(std::shared_ptr<eventstream::Decoder> decoder,
                                            std::shared_ptr<PayloadUnmarshaler> payload, UnmarshalerLookup lookup);

// The text value of the header; an error when it is missing or not text.
std::pair<std::string, kezerr::Err> GetHeaderString(const eventstream::Message& msg, const std::string& name);

// A message of a type the reader does not know; it keeps its own copy.
class UnknownMessageTypeError final : public kezerr::ErrorValue {
 public:
  UnknownMessageTypeError(std::string type, eventstream::Message msg) : Type(std::move(type)), Message(std::move(msg)) {}
  std::string What() const override { return "unknown eventstream message type, " + Type; }

  std::string Type;
  eventstream::Message Message;
};

}  // namespace kez::protocol::eventstreamapi
