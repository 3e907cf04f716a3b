#include "kez-sdk/private/protocol/svcgen/svcgen.h"

#include <fmt/format.h>

#include <mutex>
#include <unordered_map>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/paging/pagination.h"
#include "kez-sdk/kez/paging/waiter.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/kez/signer/v4/request_handler.h"
#include "kez-sdk/private/protocol/handlers.h"
#include "kez-sdk/private/protocol/jsonrpc/jsonrpc.h"
#include "kez-sdk/private/protocol/kuvoquery/kuvoquery.h"
#include "kez-sdk/private/protocol/query/query.h"
#include "kez-sdk/private/protocol/restjson/restjson.h"
#include "kez-sdk/private/protocol/restxml/restxml.h"
#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/private/protocol/shape/error_frame.h"

namespace kez::protocol::svcgen {

namespace sh = shape;

namespace {

std::vector<std::string> Tokens(const char* const* list) {
  std::vector<std::string> out;
  for (; list && *list; ++list) out.emplace_back(*list);
  return out;
}

std::shared_ptr<request::Operation> MakeOperation(const OpSpec& spec) {
  auto op = std::make_shared<request::Operation>();
  op->Name = spec.Name;
  op->HTTPMethod = spec.Method;
  op->HTTPPath = spec.Path;
  if (const PagerSpec* p = spec.Paginator) {
    op->Paginator = std::make_shared<request::Paginator>();
    op->Paginator->InputTokens = Tokens(p->InputTokens);
    op->Paginator->OutputTokens = Tokens(p->OutputTokens);
    op->Paginator->LimitToken = p->LimitToken ? p->LimitToken : "";
    op->Paginator->TruncationToken = p->TruncationToken ? p->TruncationToken : "";
  }
  return op;
}

// The operation has no output: its body is read and thrown away.
void DiscardBody(request::Request& r) {
  for (const char* name : {"kezsdk.jsonrpc.Unmarshal", "kezsdk.restjson.Unmarshal", "kezsdk.query.Unmarshal",
                           "kezsdk.kuvoquery.Unmarshal", "kezsdk.restxml.Unmarshal"}) {
    r.Handlers.Unmarshal.Swap(name, sh::UnmarshalDiscardBodyHandler());
  }
}

// The signer leaves requests with these credentials unsigned and never asks
// the configuration's provider for keys.
void Unsigned(request::Request& r) { r.Config.Credentials = credentials::AnonymousCredentials(); }

// Puts the expanded prefix ("{Label}." filled from the input's host-label
// members) in front of the host, then checks the host.
void HostPrefix(request::Request& r, const std::string& prefix) {
  std::weak_ptr<request::Shape> input = r.Params;
  r.Handlers.Build.PushBackNamed(NewHostPrefixHandler(prefix, [input] {
    std::map<std::string, std::string> labels;
    auto in = std::dynamic_pointer_cast<const sh::Record>(input.lock());
    if (!in) return labels;
    const sh::StructDesc& d = in->Descriptor();
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& f = d.fields[i];
      if (f.Has(sh::kHostLabel) && f.type->kind == sh::Kind::String) {
        labels[std::string(f.WireName())] = sh::SlotAs<sh::StringSlot>(*in, f).value_or("");
      }
    }
    return labels;
  }));
  r.Handlers.Build.PushBackNamed(ValidateEndpointHostHandler());
}

}  // namespace

std::shared_ptr<request::Operation> OperationOf(const OpSpec& spec) {
  static std::mutex mu;
  static std::unordered_map<const OpSpec*, std::shared_ptr<request::Operation>> made;
  std::lock_guard lock(mu);
  auto& op = made[&spec];
  if (!op) op = MakeOperation(spec);
  return op;
}

std::shared_ptr<client::Client> NewClient(const client::Config& cfg, const ServiceSpec& spec,
                                          const sh::ExceptionTable& exceptions) {
  client::metadata::ClientInfo info;
  info.ServiceName = spec.ServiceName;
  info.ServiceID = spec.ServiceID;
  info.APIVersion = spec.APIVersion;
  info.PartitionID = cfg.PartitionID;
  info.Endpoint = cfg.Endpoint;
  // Only a signing name the endpoint table gives explicitly wins.
  info.SigningName = cfg.SigningName.empty() || cfg.SigningNameDerived ? spec.SigningName : cfg.SigningName;
  info.SigningRegion = cfg.SigningRegion;
  info.JSONVersion = spec.JSONVersion;
  info.TargetPrefix = spec.TargetPrefix;
  info.ResolvedRegion = cfg.ResolvedRegion;
  kez::Config conf = cfg.Config ? *cfg.Config : kez::Config{};
  auto c = client::New(conf, info, cfg.Handlers);
  c->Handlers.Sign.PushBackNamed(signer::v4::SignRequestHandler());
  auto push = [&](const request::NamedHandler& build, const request::NamedHandler& unmarshal,
                  const request::NamedHandler& meta, request::NamedHandler error) {
    c->Handlers.Build.PushBackNamed(build);
    c->Handlers.Unmarshal.PushBackNamed(unmarshal);
    c->Handlers.UnmarshalMeta.PushBackNamed(meta);
    c->Handlers.UnmarshalError.PushBackNamed(std::move(error));
  };
  switch (spec.Proto) {
    case Protocol::JSONRPC:
      push(jsonrpc::BuildHandler(), jsonrpc::UnmarshalHandler(), jsonrpc::UnmarshalMetaHandler(),
           sh::NewUnmarshalErrorHandler(jsonrpc::NewUnmarshalTypedError(exceptions)));
      break;
    case Protocol::RESTJSON:
      push(restjson::BuildHandler(), restjson::UnmarshalHandler(), restjson::UnmarshalMetaHandler(),
           sh::NewUnmarshalErrorHandler(restjson::NewUnmarshalTypedError(exceptions)));
      break;
    case Protocol::Query:
      push(query::BuildHandler(), query::UnmarshalHandler(), query::UnmarshalMetaHandler(),
           query::UnmarshalErrorHandler());
      break;
    case Protocol::KuvoQuery:
      push(kuvoquery::BuildHandler(), kuvoquery::UnmarshalHandler(), kuvoquery::UnmarshalMetaHandler(),
           kuvoquery::UnmarshalErrorHandler());
      break;
    case Protocol::RESTXML:
      push(restxml::BuildHandler(), restxml::UnmarshalHandler(), restxml::UnmarshalMetaHandler(),
           restxml::UnmarshalErrorHandler());
      break;
  }
  return c;
}

std::unique_ptr<request::Request> NewRequest(const client::Client& c, const OpSpec& op,
                                             std::shared_ptr<shape::Record> input,
                                             std::shared_ptr<shape::Record>& output) {
  // Every call, and every page of a walk, is told: each builds its own request.
  if ((op.Flags & kDeprecated) && c.Config.Logger) {
    c.Config.Logger->Log(fmt::format("This operation, {}, has been deprecated", op.Name));
  }
  if (!input) input = op.Input->make();
  output = op.Output->make();
  auto req = c.NewRequest(OperationOf(op), input, output);
  if (op.InitRequest) op.InitRequest(*req);
  if (op.Flags & kUnsigned) Unsigned(*req);
  if (op.Flags & kDiscardBody) DiscardBody(*req);
  if (op.HostPrefix) HostPrefix(*req, op.HostPrefix);
  return req;
}

kezerr::Err Send(request::Request& r, const platform::Context* ctx, const std::vector<request::Option>* opts) {
  if (ctx) r.SetContext(*ctx);
  if (opts) r.ApplyOptions(*opts);
  return r.Send();
}

std::unique_ptr<request::Request> NewRequestForCopy(const client::Client& c, const OpSpec& op,
                                                    const platform::Context& ctx,
                                                    const std::shared_ptr<shape::Record>& input,
                                                    const std::vector<request::Option>& opts) {
  std::shared_ptr<shape::Record> out;
  auto req = NewRequest(c, op, input ? shape::CopyOf(*input) : nullptr, out);
  req->SetContext(ctx);
  req->ApplyOptions(opts);
  return req;
}

kezerr::Err Pages(const client::Client& c, const OpSpec& op, const platform::Context& ctx,
                  const std::shared_ptr<shape::Record>& input, const std::vector<request::Option>& opts, PageFn page,
                  const void* fn) {
  paging::Pagination p;
  p.EndPageOnSameToken = op.Paginator && op.Paginator->EndPageOnSameToken;
  p.NewRequest = [&]() -> std::pair<std::unique_ptr<request::Request>, kezerr::Err> {
    return {NewRequestForCopy(c, op, ctx, input, opts), nullptr};
  };
  while (p.Next()) {
    if (!page(fn, static_cast<shape::Record&>(*p.Page()), !p.HasNextPage())) break;
  }
  return p.Err();
}

kezerr::Err Wait(const client::Client& c, const WaiterSpec& spec, const platform::Context& ctx,
                 const std::shared_ptr<shape::Record>& input, const std::vector<paging::WaiterOption>& opts) {
  paging::Waiter w;
  w.Name = spec.Name;
  w.MaxAttempts = spec.MaxAttempts;
  w.Delay = paging::ConstantWaiterDelay(std::chrono::milliseconds(spec.DelayMillis));
  w.Logger = c.Config.Logger;
  for (size_t i = 0; i < spec.AcceptorCount; ++i) {
    const AcceptorSpec& a = spec.Acceptors[i];
    kezutil::Value expected;
    switch (a.Kind) {
      case Expect::Text: expected = kezutil::Value(std::string(a.Text)); break;
      case Expect::Integer: expected = kezutil::Value(a.Integer); break;
      case Expect::Number: expected = kezutil::Value(a.Number); break;
      case Expect::Boolean: expected = kezutil::Value(a.Boolean); break;
    }
    w.Acceptors.push_back({a.State, a.Matcher, a.Argument, std::move(expected)});
  }
  w.NewRequest = [&](const std::vector<request::Option>& ropts)
      -> std::pair<std::unique_ptr<request::Request>, kezerr::Err> {
    return {NewRequestForCopy(c, *spec.Operation, ctx, input, ropts), nullptr};
  };
  w.ApplyOptions(opts);
  return w.WaitWithContext(ctx);
}

}  // namespace kez::protocol::svcgen
