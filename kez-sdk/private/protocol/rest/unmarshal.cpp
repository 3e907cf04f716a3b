#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/jsonvalue.h"
#include "kez-sdk/private/protocol/rest/rest.h"
#include "kez-sdk/private/protocol/scalar_text.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::protocol::rest {

namespace sh = shape;

namespace {

using base::strings::EqualFold;

base::Status FromHeader(const sh::FieldDesc& f, void* slot, const std::string& text, bool missing) {
  const sh::TypeDesc& t = *f.type;
  if (t.kind == sh::Kind::JSONValue || t.kind == sh::Kind::Blob) {
    if (text.empty()) return {};
  } else if (text.empty() || missing) {
    if (t.kind == sh::Kind::String && static_cast<sh::StringSlot*>(slot)->has_value() && !missing) {
      *static_cast<sh::StringSlot*>(slot) = std::string();
    }
    return {};
  }
  switch (t.kind) {
    case sh::Kind::String: {
      if (f.Has(sh::kSuppressedJSONValue) && f.location == sh::Location::Header) {
        auto d = Base64Decode(text);
        if (!d) return base::Fail(fmt::format("failed to decode JSONValue, {}", d.error().What()));
        *static_cast<sh::StringSlot*>(slot) = *d;
      } else {
        *static_cast<sh::StringSlot*>(slot) = text;
      }
      return {};
    }
    case sh::Kind::JSONValue: {
      auto v = DecodeJSONValue(text, Base64Escape);
      if (!v) return std::unexpected(v.error());
      *static_cast<sh::JSONValueSlot*>(slot) = std::make_shared<sh::JSONValue>(std::move(*v));
      return {};
    }
    default:
      if (auto st = ParseScalarInto(t, slot, text, f.timestamp_format ? f.timestamp_format : kRFC822TimeFormatName)) {
        return *st;
      }
      return base::Fail(fmt::format("Unsupported value for param {} ({})", f.name, sh::KindTypeName(t.kind)));
  }
}

const request::NamedHandler kUnmarshalHandler{"kezsdk.rest.Unmarshal", [](request::Request& r) { Unmarshal(r); }};

}  // namespace

const request::NamedHandler& UnmarshalHandler() { return kUnmarshalHandler; }

kezerr::Err UnmarshalResponse(const transport::HTTPResponse& resp, sh::Record& rec, bool lowerCaseHeaderMaps) {
  const sh::StructDesc& d = rec.Descriptor();
  for (size_t i = 0; i < d.count; ++i) {
    const sh::FieldDesc& f = d.fields[i];
    if (f.Has(sh::kPrivate)) continue;
    void* slot = sh::SlotOf(rec, f);
    switch (f.location) {
      case sh::Location::StatusCode:
        if (f.type->kind == sh::Kind::Integer) *static_cast<sh::IntegerSlot*>(slot) = resp.StatusCode;
        break;
      case sh::Location::Header: {
        const auto* vals = resp.Headers.Values(f.WireName());
        std::string text = vals && !vals->empty() ? (*vals)[0] : "";
        if (auto st = FromHeader(f, slot, text, vals == nullptr); !st) {
          return kezerr::New("SerializationError", "failed to decode REST response", kezerr::Plain(st.error().What()));
        }
        break;
      }
      case sh::Location::Headers: {
        if (f.type->kind != sh::Kind::Map || f.type->elem->kind != sh::Kind::String) break;
        std::string prefix(f.WireName());
        for (auto& [name, vals] : resp.Headers.All()) {
          if (name.size() < prefix.size() || !EqualFold(std::string_view(name).substr(0, prefix.size()), prefix)) continue;
          std::string key =
              lowerCaseHeaderMaps ? base::strings::AsciiLower(name) : transport::CanonicalHeaderKey(name);
          auto* e = static_cast<sh::StringSlot*>(f.type->ops->put(slot, key.substr(prefix.size())));
          *e = vals.empty() ? std::string() : vals[0];
        }
        break;
      }
      default: break;
    }
  }
  return nullptr;
}

void UnmarshalMeta(request::Request& r) {
  if (r.HTTPResponse) {
    r.RequestID = r.HTTPResponse->Headers.Get("X-Vupn-Requestid");
    if (r.RequestID.empty()) r.RequestID = r.HTTPResponse->Headers.Get("X-Vup-Request-Id");
  }
  auto* out = dynamic_cast<sh::Record*>(r.Data.get());
  if (!out || !r.HTTPResponse) return;
  if (auto e = UnmarshalResponse(*r.HTTPResponse, *out, BoolValue(r.Config.LowerCaseHeaderMaps))) r.Error = e;
}

void Unmarshal(request::Request& r) {
  auto* out = dynamic_cast<sh::Record*>(r.Data.get());
  if (!out || !r.HTTPResponse) return;
  const sh::FieldDesc* p = out->Descriptor().PayloadField();
  if (!p || p->type->kind == sh::Kind::Structure) return;
  auto& body = r.HTTPResponse->Body;
  auto close = [&] {
    if (auto* c = platform::AsCloser(body.get())) c->Close();
  };
  void* slot = sh::SlotOf(*out, *p);
  switch (p->type->kind) {
    case sh::Kind::Blob:
    case sh::Kind::String: {
      auto [bytes, err] = platform::ReadAll(*body);
      close();
      if (err) {
        r.Error = kezerr::New("SerializationError", "failed to decode REST response", err);
        return;
      }
      if (p->type->kind == sh::Kind::Blob) {
        *static_cast<sh::BlobSlot*>(slot) = std::make_shared<std::string>(std::move(bytes));
      } else {
        *static_cast<sh::StringSlot*>(slot) = std::move(bytes);
      }
      return;
    }
    case sh::Kind::Stream: *static_cast<sh::StreamSlot*>(slot) = body; return;
    default: {
      platform::ReadAll(*body);
      close();
      r.Error = kezerr::New("SerializationError", "failed to decode REST response",
                            kezerr::Plain(fmt::format("unknown payload type {}", sh::KindTypeName(p->type->kind))));
    }
  }
}

}  // namespace kez::protocol::rest
