// The JSON-RPC protocol: every operation posts a JSON body to the service's
// root path and names itself in the target header; errors come back as
// {"__type": code, "message": text}. Handlers are package constants and run
// on the request's thread; typed error readers are read-only once made.
#pragma once

#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/error_frame.h"
#include "kez-sdk/private/protocol/shape/exception.h"

namespace kez::protocol::jsonrpc {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);

const request::NamedHandler& BuildHandler();          // "kezsdk.jsonrpc.Build"
const request::NamedHandler& UnmarshalHandler();      // "kezsdk.jsonrpc.Unmarshal"
const request::NamedHandler& UnmarshalMetaHandler();  // "kezsdk.jsonrpc.UnmarshalMeta"

// Builds a query-compatible error record from the metadata and a query code.
using QueryExceptionCtor =
    std::function<kezerr::Err(const shape::ResponseMetadata&, const std::string& query_code)>;
using QueryExceptionTable = std::map<std::string, QueryExceptionCtor, std::less<>>;

// The typed error reader over the service's error tables.
shape::ErrorUnmarshaler NewUnmarshalTypedError(const shape::ExceptionTable& exceptions,
                                               const QueryExceptionTable& query_exceptions = {});

}  // namespace kez::protocol::jsonrpc
