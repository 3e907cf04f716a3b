// The compute service's query protocol: a form like the query protocol's
// with the compute naming rules, responses read as XML directly below the
// root element, errors from a "Response" document holding Errors/Error.
// Handlers are package constants and run on the request's thread.
#pragma once

#include "kez-sdk/kez/request/request.h"

namespace kez::protocol::kuvoquery {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);
void UnmarshalError(request::Request& r);

const request::NamedHandler& BuildHandler();          // "kezsdk.kuvoquery.Build"
const request::NamedHandler& UnmarshalHandler();      // "kezsdk.kuvoquery.Unmarshal"
const request::NamedHandler& UnmarshalMetaHandler();  // "kezsdk.kuvoquery.UnmarshalMeta"
const request::NamedHandler& UnmarshalErrorHandler(); // "kezsdk.kuvoquery.UnmarshalError"

}  // namespace kez::protocol::kuvoquery
