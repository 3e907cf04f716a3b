#include "kez-sdk/private/protocol/svcgen/svcgen.h"

#include "kez-sdk/kez/paging/pagination.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/private/protocol/host.h"
#include "kez-sdk/private/protocol/jsonrpc/jsonrpc.h"
#include "kez-sdk/private/protocol/restjson/restjson.h"
#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/private/protocol/shape/error_frame.h"

namespace kez::protocol::svcgen {

namespace sh = shape;

std::shared_ptr<request::Operation> MakeOperation(const char* name, const char* method, const char* path,
                                                  std::optional<PaginatorSpec> paginator) {
  auto op = std::make_shared<request::Operation>();
  op->Name = name;
  op->HTTPMethod = method;
  op->HTTPPath = path;
  if (paginator) {
    op->Paginator = std::make_shared<request::Paginator>();
    op->Paginator->InputTokens = paginator->InputTokens;
    op->Paginator->OutputTokens = paginator->OutputTokens;
    op->Paginator->LimitToken = paginator->LimitToken;
    op->Paginator->TruncationToken = paginator->TruncationToken;
  }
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
  info.SigningName = cfg.SigningName.empty() ? spec.SigningName : cfg.SigningName;
  info.SigningRegion = cfg.SigningRegion;
  info.JSONVersion = spec.JSONVersion;
  info.TargetPrefix = spec.TargetPrefix;
  info.ResolvedRegion = cfg.ResolvedRegion;
  kez::Config conf = cfg.Config ? *cfg.Config : kez::Config{};
  auto c = client::New(conf, info, cfg.Handlers);
  if (spec.Proto == Protocol::JSONRPC) {
    c->Handlers.Build.PushBackNamed(jsonrpc::BuildHandler());
    c->Handlers.Unmarshal.PushBackNamed(jsonrpc::UnmarshalHandler());
    c->Handlers.UnmarshalMeta.PushBackNamed(jsonrpc::UnmarshalMetaHandler());
    c->Handlers.UnmarshalError.PushBackNamed(sh::NewUnmarshalErrorHandler(jsonrpc::NewUnmarshalTypedError(exceptions)));
  } else {
    c->Handlers.Build.PushBackNamed(restjson::BuildHandler());
    c->Handlers.Unmarshal.PushBackNamed(restjson::UnmarshalHandler());
    c->Handlers.UnmarshalMeta.PushBackNamed(restjson::UnmarshalMetaHandler());
    c->Handlers.UnmarshalError.PushBackNamed(sh::NewUnmarshalErrorHandler(restjson::NewUnmarshalTypedError(exceptions)));
  }
  return c;
}

void DiscardBody(request::Request& r) {
  r.Handlers.Unmarshal.Swap("kezsdk.jsonrpc.Unmarshal", sh::UnmarshalDiscardBodyHandler());
  r.Handlers.Unmarshal.Swap("kezsdk.restjson.Unmarshal", sh::UnmarshalDiscardBodyHandler());
}

void Unsigned(request::Request& r) { r.Handlers.Sign.RemoveByName("v4.SignRequestHandler"); }

void HostPrefix(request::Request& r, const std::string& prefix) {
  r.Handlers.Build.PushBackNamed({"kezsdk.endpoint.HostPrefixHandler", [prefix](request::Request& req) {
                                    if (BoolValue(req.Config.DisableEndpointHostPrefix)) return;
                                    std::string p = prefix;
                                    if (auto* in = dynamic_cast<const sh::Record*>(req.Params.get())) {
                                      const sh::StructDesc& d = in->Descriptor();
                                      for (size_t i = 0; i < d.count; ++i) {
                                        const sh::FieldDesc& f = d.fields[i];
                                        if (!f.Has(sh::kHostLabel) || f.type->kind != sh::Kind::String) continue;
                                        auto& v = sh::SlotAs<sh::StringSlot>(*in, f);
                                        std::string label = "{" + std::string(f.WireName()) + "}";
                                        for (size_t at = p.find(label); at != std::string::npos; at = p.find(label)) {
                                          p.replace(at, label.size(), v.value_or(""));
                                        }
                                      }
                                    }
                                    req.HTTPRequest->Url.Host = p + req.HTTPRequest->Url.Host;
                                    if (!req.HTTPRequest->Host.empty()) req.HTTPRequest->Host = p + req.HTTPRequest->Host;
                                  }});
  r.Handlers.Build.PushBackNamed(
      {"kezsdk.protocol.ValidateEndpointHostHandler", [](request::Request& req) {
         auto bad = ValidateEndpointHost(req.Operation->Name, req.HTTPRequest->Url.Host);
         if (!bad) return;
         auto errs = std::make_shared<request::ErrInvalidParams>(bad->context);
         for (auto& e : bad->errors) {
           switch (e.kind) {
             case HostParamError::Kind::Format: errs->Add(request::NewErrParamFormat(e.field, e.format, e.value)); break;
             case HostParamError::Kind::MinLen: errs->Add(request::NewErrParamMinLen(e.field, e.limit)); break;
             case HostParamError::Kind::MaxLen: errs->Add(request::NewErrParamMaxLen(e.field, e.limit, e.value)); break;
           }
         }
         req.Error = errs;
       }});
}

kezerr::Err Pages(const platform::Context& ctx, const std::shared_ptr<shape::Record>& input,
                  const std::vector<request::Option>& opts, bool endPageOnSameToken, PageRequestFn make,
                  const void* self, PageFn page, const void* fn) {
  paging::Pagination p;
  p.EndPageOnSameToken = endPageOnSameToken;
  // Every page is asked for with its own copy so the caller's input is never changed.
  p.NewRequest = [&]() -> std::pair<std::unique_ptr<request::Request>, kezerr::Err> {
    std::shared_ptr<shape::Record> in = input ? shape::CopyOf(*input) : nullptr;
    auto req = make(self, std::move(in));
    req->SetContext(ctx);
    req->ApplyOptions(opts);
    return {std::move(req), nullptr};
  };
  while (p.Next()) {
    if (!page(fn, static_cast<shape::Record&>(*p.Page()), !p.HasNextPage())) break;
  }
  return p.Err();
}

}  // namespace kez::protocol::svcgen
