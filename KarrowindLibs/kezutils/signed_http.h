// Bridges the signer's view of a request and the SDK's HTTP transport, so a
// request can be built and signed as a view and then sent: the view is made
// from a URL, the signed view becomes a transport request carrying the body,
// and an answer's body is read whole and closed. Pure functions over values;
// safe from any thread.
#pragma once

#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/signer/v4/http_request.h"
#include "kez-sdk/kez/transport/http.h"

namespace kezutils {

// A view of `method` to the absolute URL, with no headers and no body.
base::Result<kez::signer::v4::HttpRequest> NewRequestView(const std::string& method, const std::string& url);

// The transport request of a (signed) view: method, URL with its signed
// query, host, headers and, when `body` is not empty, the body with its
// length.
kez::transport::HTTPRequest ToTransportRequest(const kez::signer::v4::HttpRequest& view, std::string body);

// The whole body of an answer; the body is closed on every path.
base::Result<std::string> ReadAndClose(const kez::transport::HTTPResponse& response);

}  // namespace kezutils
