// What generated service clients call: the operation record of each
// operation, the client base with the protocol's handlers pushed, and the
// per-operation tweaks (discarded body, unsigned call, host prefix). Keeps
// generated code to thin method shells. Functions are stateless.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/exception.h"

namespace kez::protocol::svcgen {

enum class Protocol { JSONRPC, RESTJSON };

struct ServiceSpec {
  const char* ServiceName;
  const char* ServiceID;
  const char* APIVersion;
  const char* SigningName;  // the default when the configuration derives none
  const char* JSONVersion;
  const char* TargetPrefix;
  Protocol Proto;
};

struct PaginatorSpec {
  std::vector<std::string> InputTokens;
  std::vector<std::string> OutputTokens;
  std::string LimitToken;
  std::string TruncationToken;
};

std::shared_ptr<request::Operation> MakeOperation(const char* name, const char* method, const char* path,
                                                  std::optional<PaginatorSpec> paginator);

// The client base over the provider's configuration with the protocol's
// Build, Unmarshal, UnmarshalMeta and UnmarshalError handlers pushed.
std::shared_ptr<client::Client> NewClient(const client::Config& cfg, const ServiceSpec& spec,
                                          const shape::ExceptionTable& exceptions);

// The operation has no output: its body is read and thrown away.
void DiscardBody(request::Request& r);
// The operation is sent without a signature.
void Unsigned(request::Request& r);
// Puts the expanded prefix ("{Label}." filled from the input's host-label
// members) in front of the host, then checks the host.
void HostPrefix(request::Request& r, const std::string& prefix);

// Walks the pages of a paginated operation for every generated client with
// one body: `make` builds the operation's request for a copy of the input
// (a new input when it is null) on the client `self`; `page` hands each page
// and whether it is the last to the caller's callback `fn`, answering false
// to stop. Plain function pointers keep the per-operation code to two thunks.
using PageRequestFn = std::unique_ptr<request::Request> (*)(const void* self, std::shared_ptr<shape::Record> input);
using PageFn = bool (*)(const void* fn, shape::Record& page, bool last);
kezerr::Err Pages(const platform::Context& ctx, const std::shared_ptr<shape::Record>& input,
                  const std::vector<request::Option>& opts, bool endPageOnSameToken, PageRequestFn make,
                  const void* self, PageFn page, const void* fn);

}  // namespace kez::protocol::svcgen
