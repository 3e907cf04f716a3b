// The REST-XML protocol: located members bound by the REST binding, the
// rest (or the one structure payload member) as an XML document, a raw
// payload as the body itself; errors read as the query protocol reads them.
// Handlers are package constants and run on the request's thread.
#pragma once

#include "kez-sdk/kez/request/request.h"

namespace kez::protocol::restxml {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);
void UnmarshalError(request::Request& r);

const request::NamedHandler& BuildHandler();          // "kezsdk.restxml.Build"
const request::NamedHandler& UnmarshalHandler();      // "kezsdk.restxml.Unmarshal"
const request::NamedHandler& UnmarshalMetaHandler();  // "kezsdk.restxml.UnmarshalMeta"
const request::NamedHandler& UnmarshalErrorHandler(); // "kezsdk.restxml.UnmarshalError"

}  // namespace kez::protocol::restxml
