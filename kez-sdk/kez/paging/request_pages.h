// The older page walking on a sent request: whether another page follows,
// the request for it, and a walk over every page. Each entry point writes a
// one-line deprecation notice the first time it is called in the process
// with a logger configured. The notices are the only shared state (atomic
// flags); a request is used by one thread at a time.
#pragma once

#include <functional>
#include <memory>

#include "kez-sdk/kez/request/request.h"

namespace kez::paging {

// Whether the sent request's output names a next page.
bool HasNextPage(const request::Request& r);

// A new request for the next page (same configuration, metadata, handler
// lists, retryer and operation; a deep copy of the input with the tokens
// set; a fresh output of the same record type), or nullptr without one.
std::unique_ptr<request::Request> NextPage(const request::Request& r);

// Sends the request and each next page, handing every output to fn with
// whether it is the last page; fn returning false stops the walk with that
// page's error (none after a successful send).
kezerr::Err EachPage(request::Request& r, const std::function<bool(const request::ShapePtr& page, bool lastPage)>& fn);

}  // namespace kez::paging
