#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>

#include "base/quoting/quote.h"
#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/jsonvalue.h"
#include "kez-sdk/private/protocol/rest/escape_path.h"
#include "kez-sdk/private/protocol/rest/rest.h"
#include "kez-sdk/private/protocol/scalar_text.h"
#include "kez-sdk/private/protocol/shape/text_form.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::protocol::rest {

namespace sh = shape;

namespace {

using Query = std::map<std::string, std::vector<std::string>>;

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

std::string FormEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (Unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string FormDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

Query ParseQuery(const std::string& raw) {
  Query q;
  size_t start = 0;
  while (start <= raw.size() && !raw.empty()) {
    size_t amp = raw.find('&', start);
    std::string_view pair = std::string_view(raw).substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string k = FormDecode(pair.substr(0, eq));
      std::string v = eq == std::string_view::npos ? "" : FormDecode(pair.substr(eq + 1));
      q[k].push_back(std::move(v));
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return q;
}

std::string EncodeQuery(const Query& q) {
  std::string out;
  for (auto& [k, vs] : q) {
    for (auto& v : vs) {
      if (!out.empty()) out.push_back('&');
      out += FormEncode(k) + "=" + FormEncode(v);
    }
  }
  return out;
}

std::string HeaderListItem(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  return base::quoting::Quote(s);
}

// The text of a member for the path, query and headers; nullopt when the
// value is not set.
base::Result<std::optional<std::string>> ToText(const sh::TypeDesc& t, const void* slot, const sh::FieldDesc& f,
                                               bool blob_text) {
  if (!sh::Present(t, slot)) return std::optional<std::string>();
  bool header = f.location == sh::Location::Header;
  switch (t.kind) {
    case sh::Kind::String: {
      const std::string& s = **static_cast<const sh::StringSlot*>(slot);
      if (blob_text || (f.Has(sh::kSuppressedJSONValue) && header)) return std::optional(Base64Encode(s));
      return std::optional(s);
    }
    case sh::Kind::List:
      if (t.elem->kind == sh::Kind::String && header && f.enum_name && *f.enum_name) {
        std::string out;
        size_t n = t.ops->size(slot);
        for (size_t i = 0; i < n; ++i) {
          auto& item = *static_cast<const sh::StringSlot*>(t.ops->at(slot, i));
          if (!item || item->empty()) continue;
          if (i > 0) out.push_back(',');
          out += HeaderListItem(*item);
        }
        return std::optional(out);
      }
      return base::Fail("[]*string is only supported with location header and enum shapes");
    case sh::Kind::Blob: return std::optional(Base64Encode(**static_cast<const sh::BlobSlot*>(slot)));
    case sh::Kind::Boolean: return std::optional<std::string>(**static_cast<const sh::BooleanSlot*>(slot) ? "true" : "false");
    case sh::Kind::Integer: return std::optional(std::to_string(**static_cast<const sh::IntegerSlot*>(slot)));
    case sh::Kind::Double: return std::optional(FormatFloat(**static_cast<const sh::DoubleSlot*>(slot), t.single_precision));
    case sh::Kind::Timestamp: {
      const char* fmtName = f.timestamp_format ? f.timestamp_format
                            : f.location == sh::Location::QueryString ? kISO8601TimeFormatName
                                                                       : kRFC822TimeFormatName;
      return std::optional(FormatTime(fmtName, **static_cast<const sh::TimestampSlot*>(slot)));
    }
    case sh::Kind::JSONValue: {
      auto& j = **static_cast<const sh::JSONValueSlot*>(slot);
      if (j.empty()) return std::optional<std::string>();
      auto text = EncodeJSONValue(j, header ? Base64Escape : NoEscape);
      if (!text) return base::Fail(fmt::format("unable to encode JSONValue, {}", text.error().What()));
      return std::optional(*text);
    }
    default: return base::Fail(fmt::format("unsupported value for param {} ({})", f.name, sh::KindTypeName(t.kind)));
  }
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

base::Status BindMember(request::Request& r, const sh::FieldDesc& f, const void* slot, Query& query) {
  bool blob_text = f.Has(sh::kMarshalAsBlob) && f.type->kind == sh::Kind::String;
  const sh::TypeDesc& t = *f.type;
  std::string name(f.WireName());
  switch (f.location) {
    case sh::Location::URI: {
      auto text = ToText(t, slot, f, blob_text);
      if (!text) return std::unexpected(text.error());
      if (!*text) return {};
      std::string& path = r.HTTPRequest->Url.Path;
      Replace(path, "{" + name + "}", rest::EscapePath(**text, true));
      Replace(path, "{" + name + "+}", rest::EscapePath(**text, false));
      return {};
    }
    case sh::Location::QueryString: {
      if (t.kind == sh::Kind::List && t.elem->kind == sh::Kind::String) {
        size_t n = t.ops->size(slot);
        for (size_t i = 0; i < n; ++i) {
          auto& item = *static_cast<const sh::StringSlot*>(t.ops->at(slot, i));
          if (item) query[name].push_back(*item);
        }
        return {};
      }
      if (t.kind == sh::Kind::Map && t.elem->kind == sh::Kind::String) {
        std::vector<std::string> keys;
        t.ops->keys(slot, keys);
        for (auto& k : keys) {
          auto& v = *static_cast<const sh::StringSlot*>(t.ops->find(slot, k));
          if (v) query[k].push_back(*v);
        }
        return {};
      }
      if (t.kind == sh::Kind::Map && t.elem->kind == sh::Kind::List && t.elem->elem->kind == sh::Kind::String) {
        std::vector<std::string> keys;
        t.ops->keys(slot, keys);
        for (auto& k : keys) {
          const void* l = t.ops->find(slot, k);
          size_t n = t.elem->ops->size(l);
          for (size_t i = 0; i < n; ++i) {
            auto& item = *static_cast<const sh::StringSlot*>(t.elem->ops->at(l, i));
            if (item) query[k].push_back(*item);
          }
        }
        return {};
      }
      auto text = ToText(t, slot, f, blob_text);
      if (!text) return std::unexpected(text.error());
      if (*text) query[name] = {**text};
      return {};
    }
    case sh::Location::Header: {
      auto text = ToText(t, slot, f, blob_text);
      if (!text) return std::unexpected(text.error());
      if (*text) {
        r.HTTPRequest->Headers.Add(std::string(base::strings::TrimSpace(name)),
                                   std::string(base::strings::TrimSpace(**text)));
      }
      return {};
    }
    case sh::Location::Headers: {
      if (t.kind != sh::Kind::Map || t.elem->kind != sh::Kind::String) {
        return base::Fail(fmt::format("unsupported value for param {} ({})", f.name, sh::KindTypeName(t.kind)));
      }
      std::vector<std::string> keys;
      t.ops->keys(slot, keys);
      for (auto& k : keys) {
        auto& v = *static_cast<const sh::StringSlot*>(t.ops->find(slot, k));
        if (v) {
          r.HTTPRequest->Headers.Add(name + std::string(base::strings::TrimSpace(k)),
                                     std::string(base::strings::TrimSpace(*v)));
        }
      }
      return {};
    }
    default: return {};
  }
}

void BuildPayload(request::Request& r, const sh::Record& in) {
  const sh::FieldDesc* p = in.Descriptor().PayloadField();
  if (!p || p->type->kind == sh::Kind::Structure) return;
  const void* slot = sh::SlotOf(in, *p);
  if (!sh::Present(*p->type, slot)) return;
  switch (p->type->kind) {
    case sh::Kind::Blob: r.SetBufferBody(**static_cast<const sh::BlobSlot*>(slot)); return;
    case sh::Kind::String: r.SetStringBody(**static_cast<const sh::StringSlot*>(slot)); return;
    case sh::Kind::Stream: {
      auto& s = *static_cast<const sh::StreamSlot*>(slot);
      if (platform::AsSeeker(s.get())) {
        r.SetReaderBody(s);
        return;
      }
      break;
    }
    default: break;
  }
  r.Error = kezerr::New("SerializationError", "failed to encode REST request",
                        kezerr::Plain(fmt::format("unknown payload type {}", sh::KindTypeName(p->type->kind))));
}

}  // namespace

std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  bool rooted = path[0] == '/';
  bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> segs;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (seg.empty() || seg == ".") {
    } else if (seg == "..") {
      if (!segs.empty() && segs.back() != "..") {
        segs.pop_back();
      } else if (!rooted) {
        segs.push_back(seg);
      }
    } else {
      segs.push_back(seg);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < segs.size(); ++k) out += (k ? "/" : "") + segs[k];
  if (out.empty()) out = rooted ? "/" : ".";
  if (trailing && out.back() != '/') out.push_back('/');
  return out;
}

std::string PayloadType(const sh::Record* rec) {
  if (!rec) return "";
  const sh::StructDesc& d = rec->Descriptor();
  if (d.nopayload) return "nopayload";
  if (const sh::FieldDesc* p = d.PayloadField()) return std::string(sh::KindTypeName(p->type->kind));
  return "";
}

void Build(request::Request& r) {
  auto* in = dynamic_cast<const sh::Record*>(r.Params.get());
  if (!in) return;
  Query query = ParseQuery(r.HTTPRequest->Url.RawQuery);
  const sh::StructDesc& d = in->Descriptor();
  bool ok = true;
  for (size_t i = 0; i < d.count; ++i) {
    const sh::FieldDesc& f = d.fields[i];
    if (f.Has(sh::kPrivate) || f.Has(sh::kIgnore) || f.location == sh::Location::Body) continue;
    const void* slot = sh::SlotOf(*in, f);
    if (!sh::Present(*f.type, slot)) continue;
    if (auto st = BindMember(r, f, slot, query); !st) {
      r.Error = kezerr::New("SerializationError", "failed to encode REST request", kezerr::Plain(st.error().What()));
      ok = false;
      break;
    }
  }
  if (ok) {
    r.HTTPRequest->Url.RawQuery = EncodeQuery(query);
    if (!BoolValue(r.Config.DisableRestProtocolURICleaning)) r.HTTPRequest->Url.Path = CleanPath(r.HTTPRequest->Url.Path);
  }
  BuildPayload(r, *in);
}

}  // namespace kez::protocol::rest
