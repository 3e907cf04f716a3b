#include "kez-sdk/kez/endpoints/model_json.h"

#include <re2/re2.h>

#include <nlohmann/json.hpp>

#include "base/quoting/quote.h"
#include "base/strings/strings.h"
#include "kez-sdk/kez/endpoints/errors.h"

namespace kez::endpoints {

using base::quoting::Quote;

namespace {

using json = nlohmann::json;
using Members = std::vector<std::pair<std::string, std::string_view>>;

size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// End of the JSON value that starts at i; the text is known to be valid.
size_t SkipValue(std::string_view s, size_t i) {
  if (s[i] == '"') {
    for (++i; s[i] != '"'; ++i)
      if (s[i] == '\\') ++i;
    return i + 1;
  }
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') {
        i = SkipValue(s, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return i;
  }
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
         s[i] != '\n' && s[i] != '\r')
    ++i;
  return i;
}

std::string_view Trim(std::string_view s) {
  size_t b = SkipSpace(s, 0);
  size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

base::Status Validate(std::string_view raw) {
  try {
    json parsed = json::parse(raw);
    static_cast<void>(parsed);
  } catch (const json::exception& e) {
    return base::Fail(e.what());
  }
  return {};
}

const char* KindName(std::string_view raw) {
  switch (raw.empty() ? ' ' : raw[0]) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 't':
    case 'f': return "bool";
    case 'n': return "null";
    default: return "number";
  }
}

base::Error KindError(std::string_view raw, std::string_view field, std::string_view want) {
  return base::Error("cannot decode " + std::string(KindName(raw)) + " into " + std::string(field) + " (want " +
                     std::string(want) + ")");
}

// Members of a valid JSON object in document order; an error for another kind.
base::Result<Members> SplitObject(std::string_view raw, std::string_view what) {
  raw = Trim(raw);
  if (raw.empty() || raw[0] != '{') return std::unexpected(KindError(raw, what, "object"));
  Members out;
  size_t i = SkipSpace(raw, 1);
  while (raw[i] != '}') {
    size_t keyEnd = SkipValue(raw, i);
    std::string key = json::parse(raw.substr(i, keyEnd - i)).get<std::string>();
    i = SkipSpace(raw, keyEnd);
    i = SkipSpace(raw, i + 1);  // ':'
    size_t valueEnd = SkipValue(raw, i);
    out.emplace_back(std::move(key), raw.substr(i, valueEnd - i));
    i = SkipSpace(raw, valueEnd);
    if (raw[i] == ',') i = SkipSpace(raw, i + 1);
  }
  return out;
}

bool IsNull(std::string_view raw) { return Trim(raw) == "null"; }

base::Status DecodeString(std::string_view raw, std::string_view field, std::string& out) {
  if (IsNull(raw)) return {};
  json v = json::parse(raw);
  if (!v.is_string()) return std::unexpected(KindError(Trim(raw), field, "string"));
  out = v.get<std::string>();
  return {};
}

base::Status DecodeStrings(std::string_view raw, std::string_view field, std::vector<std::string>& out) {
  if (IsNull(raw)) {
    out.clear();
    return {};
  }
  json v = json::parse(raw);
  if (!v.is_array()) return std::unexpected(KindError(Trim(raw), field, "array of strings"));
  std::vector<std::string> list;
  for (const auto& item : v) {
    if (!item.is_string()) return std::unexpected(KindError(item.dump(), field, "string"));
    list.push_back(item.get<std::string>());
  }
  out = std::move(list);
  return {};
}

// The endpoint keys of one object, plus its "variants" or "tags" member.
struct endpointWithExtras {
  endpoint Endpoint;
  std::vector<endpointWithExtras> Variants;
  std::vector<std::string> Tags;
};

base::Status DecodeEndpointObject(std::string_view raw, endpointWithExtras& out, bool allowVariants);

base::Status DecodeEndpointMember(const std::string& key, std::string_view value, endpointWithExtras& out,
                                  bool allowVariants) {
  endpoint& e = out.Endpoint;
  if (key == "hostname") return DecodeString(value, key, e.Hostname);
  if (key == "protocols") return DecodeStrings(value, key, e.Protocols);
  if (key == "dnsSuffix") return DecodeString(value, key, e.DNSSuffix);
  if (key == "signatureVersions") return DecodeStrings(value, key, e.SignatureVersions);
  if (key == "sslCommonName") return DecodeString(value, key, e.SSLCommonName);
  if (key == "deprecated") return IsNull(value) ? base::Status{} : UnmarshalJSON(e.Deprecated, Trim(value));
  if (key == "credentialScope") {
    if (IsNull(value)) return {};
    auto members = SplitObject(value, key);
    if (!members) return std::unexpected(members.error());
    for (const auto& [k, v] : *members) {
      if (k == "region") {
        if (auto st = DecodeString(v, "credentialScope.region", e.CredentialScope.Region); !st) return st;
      } else if (k == "service") {
        if (auto st = DecodeString(v, "credentialScope.service", e.CredentialScope.Service); !st) return st;
      }
    }
    return {};
  }
  if (allowVariants && key == "variants") {
    if (IsNull(value)) return {};
    json v = json::parse(value);
    if (!v.is_array()) return std::unexpected(KindError(Trim(value), key, "array"));
    // Walk the raw elements so that each variant keeps its raw member texts.
    std::string_view arr = Trim(value);
    out.Variants.clear();
    size_t i = SkipSpace(arr, 1);
    while (arr[i] != ']') {
      size_t end = SkipValue(arr, i);
      endpointWithExtras variant;
      if (!IsNull(arr.substr(i, end - i))) {
        if (auto st = DecodeEndpointObject(arr.substr(i, end - i), variant, false); !st) return st;
      }
      out.Variants.push_back(std::move(variant));
      i = SkipSpace(arr, end);
      if (arr[i] == ',') i = SkipSpace(arr, i + 1);
    }
    return {};
  }
  if (!allowVariants && key == "tags") return DecodeStrings(value, key, out.Tags);
  return {};  // keys that no field names are ignored
}

base::Status DecodeEndpointObject(std::string_view raw, endpointWithExtras& out, bool allowVariants) {
  auto members = SplitObject(raw, allowVariants ? "endpoint" : "variant");
  if (!members) return std::unexpected(members.error());
  for (const auto& [k, v] : *members) {
    if (auto st = DecodeEndpointMember(k, v, out, allowVariants); !st) return st;
  }
  return {};
}

// The base record, then each kept variant with its bits, as the map
// decoders store them.
std::vector<std::pair<endpointVariant, endpoint>> Fold(endpointWithExtras& decoded) {
  std::vector<std::pair<endpointVariant, endpoint>> out;
  out.emplace_back(0, decoded.Endpoint);
  endpoint base = decoded.Endpoint;
  base.Hostname.clear();
  base.DNSSuffix.clear();
  for (auto& v : decoded.Variants) {
    auto [bits, unknown] = parseVariantTags(v.Tags);
    if (unknown) continue;
    endpoint e;
    e.mergeIn(base);
    e.mergeIn(v.Endpoint);
    out.emplace_back(bits, std::move(e));
  }
  return out;
}

// Case-insensitive tag match; U+017F (long s) folds to s, as in "fip\u017f".
bool TagIs(std::string_view tag, std::string_view word) {
  std::string folded;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (tag.substr(i, 2) == "\xC5\xBF") {
      folded += 's';
      ++i;
    } else if (tag.substr(i, 3) == "\xE2\x84\xAA") {
      folded += 'k';
      i += 2;
    } else {
      folded += tag[i];
    }
  }
  return base::strings::EqualFold(folded, word);
}

}  // namespace

std::pair<endpointVariant, bool> parseVariantTags(const std::vector<std::string>& tags) {
  if (tags.empty()) return {0, true};
  endpointVariant bits = 0;
  bool unknown = false;
  for (const auto& t : tags) {
    if (TagIs(t, "fips")) {
      bits |= fipsVariant;
    } else if (TagIs(t, "dualstack")) {
      bits |= dualStackVariant;
    } else {
      unknown = true;
    }
  }
  return {bits, unknown};
}

base::Status UnmarshalJSON(endpointDefaults& defaults, std::string_view raw) {
  if (auto st = Validate(raw); !st) return st;
  if (IsNull(raw)) return {};
  endpointWithExtras decoded;
  if (auto st = DecodeEndpointObject(raw, decoded, true); !st) return st;
  for (auto& [bits, e] : Fold(decoded)) defaults.insert_or_assign(defaultKey{bits, 0}, std::move(e));
  return {};
}

base::Status UnmarshalJSON(serviceEndpoints& endpoints, std::string_view raw) {
  if (auto st = Validate(raw); !st) return st;
  if (IsNull(raw)) return {};
  auto members = SplitObject(raw, "endpoints");
  if (!members) return std::unexpected(members.error());
  // Decode everything first: on an error nothing is stored.
  std::vector<std::pair<std::string, endpointWithExtras>> slots;
  for (const auto& [slot, value] : *members) {
    endpointWithExtras decoded;
    if (!IsNull(value)) {
      if (auto st = DecodeEndpointObject(value, decoded, true); !st) return st;
    }
    slots.emplace_back(slot, std::move(decoded));
  }
  for (auto& [slot, decoded] : slots) {
    for (auto& [bits, e] : Fold(decoded)) endpoints.insert_or_assign(endpointKey{slot, bits}, std::move(e));
  }
  return {};
}

base::Status UnmarshalJSON(regionRegex& re, std::string_view raw) {
  auto pattern = detail::Unquote(raw);
  if (!pattern) return base::Fail("unable to strip quotes from regex, " + pattern.error().What());
  re2::RE2 probe(*pattern, re2::RE2::Quiet);
  if (!probe.ok()) {
    re = regionRegex{};
    return base::Fail("unable to unmarshal region regex, " + probe.error());
  }
  re = regionRegex::Compile(std::move(*pattern));
  return {};
}

base::Status UnmarshalJSON(boxedBool& value, std::string_view raw) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto t : kTrue)
    if (raw == t) {
      value = boxedBool::True;
      return {};
    }
  for (auto f : kFalse)
    if (raw == f) {
      value = boxedBool::False;
      return {};
    }
  return base::Fail("ParseBool: parsing " + Quote(raw) + ": invalid syntax");
}

base::Status DecodePartition(partition& p, std::string_view raw) {
  if (auto st = Validate(raw); !st) return st;
  if (IsNull(raw)) return {};
  auto members = SplitObject(raw, "partition");
  if (!members) return std::unexpected(members.error());
  for (const auto& [key, value] : *members) {
    base::Status st;
    if (key == "partition") {
      st = DecodeString(value, key, p.ID);
    } else if (key == "partitionName") {
      st = DecodeString(value, key, p.Name);
    } else if (key == "dnsSuffix") {
      st = DecodeString(value, key, p.DNSSuffix);
    } else if (key == "regionRegex") {
      st = UnmarshalJSON(p.RegionRegex, Trim(value));
    } else if (key == "defaults") {
      st = UnmarshalJSON(*p.Defaults, value);
    } else if (key == "regions") {
      if (IsNull(value)) continue;
      auto regs = SplitObject(value, key);
      if (!regs) return std::unexpected(regs.error());
      for (const auto& [id, r] : *regs) {
        region decoded;
        if (!IsNull(r)) {
          auto fields = SplitObject(r, "region");
          if (!fields) return std::unexpected(fields.error());
          for (const auto& [k, v] : *fields) {
            if (k == "description") {
              if (auto ds = DecodeString(v, "description", decoded.Description); !ds) return ds;
            }
          }
        }
        p.Regions->insert_or_assign(id, std::move(decoded));
      }
    } else if (key == "services") {
      if (IsNull(value)) continue;
      auto svcs = SplitObject(value, key);
      if (!svcs) return std::unexpected(svcs.error());
      for (const auto& [id, sv] : *svcs) {
        service s;
        if (!IsNull(sv)) {
          auto fields = SplitObject(sv, "service");
          if (!fields) return std::unexpected(fields.error());
          for (const auto& [k, v] : *fields) {
            base::Status fs;
            if (k == "partitionEndpoint") {
              fs = DecodeString(v, k, s.PartitionEndpoint);
            } else if (k == "isRegionalized") {
              if (!IsNull(v)) fs = UnmarshalJSON(s.IsRegionalized, Trim(v));
            } else if (k == "defaults") {
              fs = UnmarshalJSON(s.Defaults, v);
            } else if (k == "endpoints") {
              fs = UnmarshalJSON(s.Endpoints, v);
            }
            if (!fs) return fs;
          }
        }
        p.Services->insert_or_assign(id, std::move(s));
      }
    }
    if (!st) return st;
  }
  return {};
}

namespace detail {
namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One character or escape of a quoted literal at s[i]; advances i. False on
// bad syntax.
bool UnquoteChar(std::string_view s, size_t& i, char quote, std::string& out) {
  char c = s[i];
  if (c == quote && (quote == '\'' || quote == '"')) return false;
  if (static_cast<unsigned char>(c) >= 0x80) {
    out += c;  // bytes of a multi-byte character pass through
    ++i;
    return true;
  }
  if (c != '\\') {
    out += c;
    ++i;
    return true;
  }
  if (i + 1 >= s.size()) return false;
  char e = s[i + 1];
  i += 2;
  switch (e) {
    case 'a': out += '\a'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'v': out += '\v'; return true;
    case '\\': out += '\\'; return true;
    case '\'':
    case '"':
      if (e != quote) return false;
      out += e;
      return true;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (i + n > s.size()) return false;
      uint32_t v = 0;
      for (size_t k = 0; k < n; ++k) {
        int h = base::strings::HexDigitValue(s[i + k]);
        if (h < 0) return false;
        v = v * 16 + static_cast<uint32_t>(h);
      }
      i += n;
      if (e == 'x') {
        out += static_cast<char>(v);
        return true;
      }
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
      AppendUtf8(out, v);
      return true;
    }
    default:
      if (e >= '0' && e <= '7') {
        if (i + 2 > s.size()) return false;
        uint32_t v = static_cast<uint32_t>(e - '0');
        for (size_t k = 0; k < 2; ++k) {
          char d = s[i + k];
          if (d < '0' || d > '7') return false;
          v = v * 8 + static_cast<uint32_t>(d - '0');
        }
        if (v > 255) return false;
        i += 2;
        out += static_cast<char>(v);
        return true;
      }
      return false;
  }
}

}  // namespace

base::Result<std::string> Unquote(std::string_view in) {
  const base::Error syntax("invalid syntax");
  if (in.size() < 2) return std::unexpected(syntax);
  char quote = in.front();
  if (quote != in.back()) return std::unexpected(syntax);
  std::string_view body = in.substr(1, in.size() - 2);
  if (quote == '`') {
    if (body.find('`') != std::string_view::npos) return std::unexpected(syntax);
    std::string out;
    for (char c : body)
      if (c != '\r') out += c;
    return out;
  }
  if (quote != '"' && quote != '\'') return std::unexpected(syntax);
  if (body.find('\n') != std::string_view::npos) return std::unexpected(syntax);
  std::string out;
  size_t i = 0;
  size_t chars = 0;
  while (i < body.size()) {
    size_t before = out.size();
    if (!UnquoteChar(body, i, quote, out)) return std::unexpected(syntax);
    // Count characters, not bytes, for the single-quoted form.
    if (out.size() > before && (static_cast<unsigned char>(out[before]) & 0xC0) != 0x80) ++chars;
  }
  if (quote == '\'' && chars != 1) return std::unexpected(syntax);
  return out;
}

}  // namespace detail
}  // namespace kez::endpoints
