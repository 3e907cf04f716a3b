// JSON bodies of the JSON protocols: a record written member by member in
// declaration order from its field tags, a JSON document read back into a
// record, and the small error envelopes services answer with. Stateless;
// safe from any thread for records not being changed elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::jsonutil {

// The body of the record; the error names the member that could not be written.
base::Result<std::string> BuildJSON(const shape::Record& r);

// Reads the first JSON value of the body into the record (members already
// read keep their values on error). Whitespace alone changes nothing.
base::Status UnmarshalJSON(shape::Record& r, std::string_view body);
base::Status UnmarshalJSONCaseInsensitive(shape::Record& r, std::string_view body);

// An error envelope: the code and message under the given JSON keys (an
// exact key preferred, else one equal ignoring case).
struct ErrorEnvelope {
  std::optional<std::string> Code;
  std::optional<std::string> Message;
};
// Fails with the unmarshal errors "error message missing" (empty body) and
// "failed decoding error message", which carry the bytes read.
std::pair<ErrorEnvelope, kezerr::Err> UnmarshalJSONError(std::string_view body, std::string_view code_key,
                                                         std::string_view message_key);

}  // namespace kez::protocol::jsonutil
