// The protocol steps every service client may push by name: the endpoint
// host check, the host prefix of host-prefixed operations, and the payload
// unmarshaller that decodes one payload (an event-stream message body) with
// a protocol's ordinary response handlers. Handlers are immutable once made
// and run on the request's thread; a HandlerPayloadUnmarshal is used by one
// thread at a time.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "kez-sdk/kez/request/request.h"

namespace kez::protocol {

// "kezsdk.protocol.ValidateEndpointHostHandler": every failed host rule
// becomes a parameter error under the operation's name.
const request::NamedHandler& ValidateEndpointHostHandler();

// Puts a prefix in front of the request's host: `Prefix` with every
// "{label}" replaced by that label's value from `LabelsFn`.
struct HostPrefixBuilder {
  std::string Prefix;
  std::function<std::map<std::string, std::string>()> LabelsFn;

  // Nothing when the configuration disables host prefixes; the prefix is not
  // checked here (push ValidateEndpointHostHandler after it).
  void Build(request::Request& r) const;
};

// "kezsdk.endpoint.HostPrefixHandler" running a HostPrefixBuilder.
request::NamedHandler NewHostPrefixHandler(std::string prefix,
                                           std::function<std::map<std::string, std::string>()> labels_fn);

class PayloadUnmarshaler {
 public:
  virtual ~PayloadUnmarshaler() = default;
  // Fills the target from the payload's bytes.
  virtual kezerr::Err UnmarshalPayload(platform::ReaderPtr payload, request::ShapePtr target) = 0;
};

// Runs `Unmarshalers` once on a fresh request whose response has status
// 200, no headers and the payload as its body (closing it does nothing), and
// whose output is the target; answers the request's error.
class HandlerPayloadUnmarshal final : public PayloadUnmarshaler {
 public:
  request::HandlerList Unmarshalers;
  kezerr::Err UnmarshalPayload(platform::ReaderPtr payload, request::ShapePtr target) override;
};

// Writes a value as a payload; no protocol here needs one.
class PayloadMarshaler {
 public:
  virtual ~PayloadMarshaler() = default;
  virtual kezerr::Err MarshalPayload(std::string& out, const request::Shape& value) = 0;
};

}  // namespace kez::protocol
