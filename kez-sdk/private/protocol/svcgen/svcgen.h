// What generated service clients call: the operation and waiter table
// entries, the client base with the protocol's handlers pushed, requests
// with the per-operation tweaks (discarded body, unsigned call, host
// prefix), sending, page walking and waiting. Keeps generated code to tables
// and thin typed shells.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/paging/waiter_option.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/shape/exception.h"

namespace kez::protocol::svcgen {

enum class Protocol { JSONRPC, RESTJSON, Query, KuvoQuery, RESTXML };

struct ServiceSpec {
  const char* ServiceName;
  const char* ServiceID;
  const char* APIVersion;
  const char* SigningName;  // the default when the configuration derives none
  const char* JSONVersion = "";
  const char* TargetPrefix = "";
  Protocol Proto = Protocol::JSONRPC;
};

// A paginated operation's tokens; token lists end with nullptr.
struct PagerSpec {
  const char* const* InputTokens;
  const char* const* OutputTokens;
  const char* LimitToken = nullptr;
  const char* TruncationToken = nullptr;
  bool EndPageOnSameToken = false;
};

enum OpFlag : uint32_t {
  kDiscardBody = 1u << 0,  // the operation has no output: its body is read and thrown away
  kUnsigned = 1u << 1,     // sent with the anonymous credentials, so the signer leaves it unsigned
  kDeprecated = 1u << 2,   // every new request logs a notice through the configuration's logger
};

// A service's hook on each new request, run before the operation's tweaks.
using RequestHook = void (*)(request::Request&);

// One operation of a service, as its client's constant table describes it.
struct OpSpec {
  const char* Name;
  const char* Method;
  const char* Path;
  const shape::StructDesc* Input;
  const shape::StructDesc* Output;
  const PagerSpec* Paginator = nullptr;
  uint32_t Flags = 0;
  const char* HostPrefix = nullptr;  // "{Label}." filled from the input's host-label members
  RequestHook InitRequest = nullptr;
};

// The operation record of an operation, made once and shared.
std::shared_ptr<request::Operation> OperationOf(const OpSpec& op);

// The client base over the provider's configuration with the signer and the
// protocol's Build, Unmarshal, UnmarshalMeta and UnmarshalError handlers
// pushed. The service's default signing name replaces an empty or derived one.
std::shared_ptr<client::Client> NewClient(const client::Config& cfg, const ServiceSpec& spec,
                                          const shape::ExceptionTable& exceptions);

// A request of the operation for the input (a new input when null); `output`
// receives the new output record the request fills.
std::unique_ptr<request::Request> NewRequest(const client::Client& c, const OpSpec& op,
                                             std::shared_ptr<shape::Record> input,
                                             std::shared_ptr<shape::Record>& output);
// A request of the operation for a copy of the input (so that repeated
// attempts never change the caller's record) under the context and options:
// what each page of a walk and each attempt of a waiter sends.
std::unique_ptr<request::Request> NewRequestForCopy(const client::Client& c, const OpSpec& op,
                                                    const platform::Context& ctx,
                                                    const std::shared_ptr<shape::Record>& input,
                                                    const std::vector<request::Option>& opts);
// Sends the request under the context and options when given.
kezerr::Err Send(request::Request& r, const platform::Context* ctx, const std::vector<request::Option>* opts);

// Walks the pages of a paginated operation, each asked for with
// NewRequestForCopy; `page` hands each page and whether it is the last to the
// caller's callback `fn`, answering false to stop.
using PageFn = bool (*)(const void* fn, shape::Record& page, bool last);
kezerr::Err Pages(const client::Client& c, const OpSpec& op, const platform::Context& ctx,
                  const std::shared_ptr<shape::Record>& input, const std::vector<request::Option>& opts, PageFn page,
                  const void* fn);

// What one acceptor of a waiter compares with: the member of its kind.
enum class Expect : uint8_t { Text, Integer, Number, Boolean };
struct AcceptorSpec {
  int State;    // a paging::WaiterState
  int Matcher;  // a paging::WaiterMatchMode
  const char* Argument = "";
  Expect Kind = Expect::Text;
  const char* Text = "";
  int64_t Integer = 0;
  double Number = 0;
  bool Boolean = false;
};

// One waiter of a service, as its client's constant table describes it: the
// operation it polls, its name (the method's), attempts, constant delay and
// acceptors in the order they are tried.
struct WaiterSpec {
  const char* Name;
  const OpSpec* Operation;
  int MaxAttempts;
  int64_t DelayMillis;
  const AcceptorSpec* Acceptors;
  size_t AcceptorCount;
};

// Waits as the table says, each attempt polling with NewRequestForCopy, the
// waiter options applied after the table's settings; none once a success
// acceptor matches, else the error that ended the wait.
kezerr::Err Wait(const client::Client& c, const WaiterSpec& w, const platform::Context& ctx,
                 const std::shared_ptr<shape::Record>& input, const std::vector<paging::WaiterOption>& opts);

// The base of every generated client: typed shells over the calls above.
// Read-only after construction; share it freely.
class ServiceClient {
 public:
  client::Client& Base() { return *client_; }
  const client::Client& Base() const { return *client_; }

 protected:
  template <typename O, typename I>
  std::pair<std::unique_ptr<request::Request>, std::shared_ptr<O>> TypedRequest(const OpSpec& op,
                                                                               std::shared_ptr<I> input) const {
    std::shared_ptr<shape::Record> out;
    auto req = NewRequest(*client_, op, std::move(input), out);
    return {std::move(req), std::static_pointer_cast<O>(std::move(out))};
  }
  template <typename O, typename I>
  std::pair<std::shared_ptr<O>, kezerr::Err> TypedCall(const OpSpec& op, std::shared_ptr<I> input,
                                                       const platform::Context* ctx,
                                                       const std::vector<request::Option>* opts) const {
    std::shared_ptr<shape::Record> out;
    auto req = NewRequest(*client_, op, std::move(input), out);
    kezerr::Err err = Send(*req, ctx, opts);
    return {std::static_pointer_cast<O>(std::move(out)), std::move(err)};
  }
  template <typename O, typename I>
  kezerr::Err TypedPages(const OpSpec& op, const platform::Context& ctx, std::shared_ptr<I> input,
                         const std::function<bool(O&, bool)>& fn, const std::vector<request::Option>& opts) const {
    return Pages(*client_, op, ctx, std::move(input), opts,
                 [](const void* f, shape::Record& page, bool last) {
                   return (*static_cast<const std::function<bool(O&, bool)>*>(f))(static_cast<O&>(page), last);
                 },
                 &fn);
  }

  std::shared_ptr<client::Client> client_;
};

}  // namespace kez::protocol::svcgen
