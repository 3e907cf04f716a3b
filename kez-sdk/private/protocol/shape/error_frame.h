// The error-unmarshal step the JSON protocols plug their typed error readers
// into, and the step that throws away the body of operations without
// output. Handlers are immutable once made; they run on the request's thread.
#pragma once

#include <functional>
#include <utility>

#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/exception.h"

namespace kez::protocol::shape {

// Answers the service error decoded from the response, or a decoding failure.
using ErrorUnmarshaler =
    std::function<std::pair<kezerr::Err, kezerr::Err>(transport::HTTPResponse&, const ResponseMetadata&)>;

// "kezsdk.protocol.UnmarshalError": a decoding failure becomes the request
// failure "SerializationError" "failed to unmarshal response error" with the
// status and request id; the body is closed in every case.
request::NamedHandler NewUnmarshalErrorHandler(ErrorUnmarshaler u);

// "kezsdk.shared.UnmarshalDiscardBody".
const request::NamedHandler& UnmarshalDiscardBodyHandler();

}  // namespace kez::protocol::shape
