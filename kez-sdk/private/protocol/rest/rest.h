// The REST binding: carries the location-tagged members of an input record
// onto the HTTP request (path labels, query string, headers, header maps, a
// raw body payload) and the status, headers and raw payload of a response
// back onto the output record. Steps run on the request's thread; the
// package state is read-only.
#pragma once

#include <string>

#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::rest {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);

// Fills the record's status-code, header and header-map members.
kezerr::Err UnmarshalResponse(const transport::HTTPResponse& resp, shape::Record& rec, bool lowerCaseHeaderMaps);

// "nopayload", the `type` of the payload member, or "".
std::string PayloadType(const shape::Record* rec);

// "kezsdk.rest.Unmarshal".
const request::NamedHandler& UnmarshalHandler();

// Lexical cleaning of a URL path: one slash for runs of slashes, "." and
// ".." segments resolved; a trailing slash is kept when the path had one.
std::string CleanPath(const std::string& path);

}  // namespace kez::protocol::rest
