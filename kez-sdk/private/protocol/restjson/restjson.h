// The REST-JSON protocol: members bound by the REST binding, the rest (or
// the one payload member) as a JSON body; errors named by the
// "X-Vupn-Errortype" header or the body's "code". Handlers are package
// constants; typed error readers are read-only once made.
#pragma once

#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/error_frame.h"
#include "kez-sdk/private/protocol/shape/exception.h"

namespace kez::protocol::restjson {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);

const request::NamedHandler& BuildHandler();          // "kezsdk.restjson.Build"
const request::NamedHandler& UnmarshalHandler();      // "kezsdk.restjson.Unmarshal"
const request::NamedHandler& UnmarshalMetaHandler();  // "kezsdk.restjson.UnmarshalMeta"

shape::ErrorUnmarshaler NewUnmarshalTypedError(const shape::ExceptionTable& exceptions);

}  // namespace kez::protocol::restjson
