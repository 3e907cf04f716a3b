#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/json/jsonutil/decode.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/jsonvalue.h"
#include "kez-sdk/private/protocol/shape/text_form.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::protocol::jsonutil {

namespace sh = shape;
using json = nlohmann::json;

namespace {

using detail::kMaxDepth;

bool TooDeep(const json& root) {
  std::vector<std::pair<const json*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [j, d] = stack.back();
    stack.pop_back();
    if (d > kMaxDepth) return true;
    if (j->is_structured()) {
      for (auto& e : *j) stack.emplace_back(&e, d + 1);
    }
  }
  return false;
}

// Reads the first value of the body; nullopt for a body of white space.
base::Result<std::optional<json>> ParseFirst(std::string_view body) {
  size_t i = 0;
  while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  if (i == body.size()) return std::optional<json>();
  std::istringstream in{std::string(body.substr(i))};
  json j;
  try {
    in >> j;
  } catch (const json::exception& e) {
    return base::Fail(e.what());
  }
  if (TooDeep(j)) return base::Fail(fmt::format("JSON nested deeper than {} levels", kMaxDepth));
  return std::optional<json>(std::move(j));
}

std::string GoSyntax(const json& j) {
  std::string s = j.dump();
  if (s.size() > 64) s = s.substr(0, 61) + "...";
  return fmt::format("{}({})", j.is_object() ? "map[string]interface {}" : j.is_array() ? "[]interface {}" : j.type_name(), s);
}

using base::strings::EqualFold;

const json* Lookup(const json& obj, std::string_view key, bool fold) {
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  if (!fold) return nullptr;
  for (auto jt = obj.begin(); jt != obj.end(); ++jt) {
    if (EqualFold(jt.key(), key)) return &*jt;
  }
  return nullptr;
}

std::string TypeName(const sh::TypeDesc& t) {
  switch (t.kind) {
    case sh::Kind::Structure: return std::string("*") + t.record->name;
    case sh::Kind::String: return "*string";
    case sh::Kind::Integer: return "*int64";
    case sh::Kind::Double: return "*float64";
    case sh::Kind::Boolean: return "*bool";
    case sh::Kind::Blob: return "[]uint8";
    case sh::Kind::Timestamp: return "*time.Time";
    case sh::Kind::JSONValue: return "kez.JSONValue";
    case sh::Kind::Stream: return "io.ReadSeeker";
    case sh::Kind::List: return "[]" + TypeName(*t.elem);
    case sh::Kind::Map: return "map[string]" + TypeName(*t.elem);
  }
  return "?";
}

class Reader {
 public:
  explicit Reader(bool fold) : fold_(fold) {}

  base::Status Record(sh::Record& r, const json& j) {
    if (j.is_null()) return {};
    if (!j.is_object()) return base::Fail(fmt::format("JSON value is not a structure ({})", GoSyntax(j)));
    const sh::StructDesc& d = r.Descriptor();
    if (const sh::FieldDesc* p = d.PayloadField()) return Slot(*p->type, sh::SlotOf(r, *p), p, j);
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& f = d.fields[i];
      if (f.Has(sh::kPrivate)) continue;
      const json* v = Lookup(j, f.WireName(), fold_);
      if (!v) continue;
      if (auto st = Slot(*f.type, sh::SlotOf(r, f), &f, *v); !st) return st;
    }
    return {};
  }

  base::Status Slot(const sh::TypeDesc& t, void* slot, const sh::FieldDesc* tags, const json& j) {
    switch (t.kind) {
      case sh::Kind::Structure: {
        if (j.is_null()) return {};
        if (!j.is_object()) return base::Fail(fmt::format("JSON value is not a structure ({})", GoSyntax(j)));
        if (!t.ops->present(slot)) t.ops->make(t, slot);
        return Record(*t.ops->record(slot), j);
      }
      case sh::Kind::List: {
        if (j.is_null()) return {};
        if (!j.is_array()) return base::Fail(fmt::format("JSON value is not a list ({})", GoSyntax(j)));
        if (!t.ops->present(slot)) {
          t.ops->make(t, slot);
          for (size_t i = 0; i < j.size(); ++i) t.ops->append(slot);
        }
        size_t n = std::min(j.size(), t.ops->size(slot));
        for (size_t i = 0; i < n; ++i) {
          if (auto st = Slot(*t.elem, t.ops->at(slot, i), nullptr, j[i]); !st) return st;
        }
        return {};
      }
      case sh::Kind::Map: {
        if (j.is_null()) return {};
        if (!j.is_object()) return base::Fail(fmt::format("JSON value is not a map ({})", GoSyntax(j)));
        if (!t.ops->present(slot)) t.ops->make(t, slot);
        for (auto it = j.begin(); it != j.end(); ++it) {
          // Errors of map values are dropped; the entry is stored all the same.
          (void)Slot(*t.elem, t.ops->put(slot, it.key()), nullptr, it.value());
        }
        return {};
      }
      default: return Scalar(t, slot, tags, j);
    }
  }

 private:
  base::Status Unsupported(const sh::TypeDesc& t, const json& j) {
    return base::Fail(fmt::format("unsupported value: {} ({})", j.dump(), TypeName(t)));
  }

  base::Status Scalar(const sh::TypeDesc& t, void* slot, const sh::FieldDesc* tags, const json& j) {
    if (j.is_null()) return {};
    if (j.is_structured()) return base::Fail(fmt::format("unsupported JSON value ({})", j.dump()));
    if (j.is_string()) {
      if (!detail::TakesText(t.kind)) return Unsupported(t, j);
      return detail::TextInto(t, slot, tags, j.get_ref<const std::string&>());
    }
    if (j.is_number()) {
      if (!detail::TakesNumber(t.kind)) return Unsupported(t, j);
      if (detail::NumberInto(t, slot, j.get<double>())) return {};
      if (t.kind == sh::Kind::Integer) {
        return base::Fail(fmt::format("JSON number {} out of range of a 64-bit integer", j.dump()));
      }
      return base::Fail(fmt::format("unsupported float time representation: {}", j.dump()));
    }
    if (j.is_boolean() && t.kind == sh::Kind::Boolean) {
      *static_cast<sh::BooleanSlot*>(slot) = j.get<bool>();
      return {};
    }
    return Unsupported(t, j);
  }

  bool fold_;
};

base::Status Unmarshal(sh::Record& r, std::string_view body, bool fold) {
  size_t i = 0;
  while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  if (i == body.size()) return {};
  if (detail::DecodeEvents(r, body.substr(i), fold)) return {};
  return detail::DecodeTree(r, body, fold);
}

}  // namespace

namespace detail {

base::Status DecodeTree(sh::Record& r, std::string_view body, bool fold) {
  auto j = ParseFirst(body);
  if (!j) return std::unexpected(j.error());
  if (!*j) return {};
  return Reader(fold).Record(r, **j);
}

bool TakesText(sh::Kind k) {
  return k == sh::Kind::String || k == sh::Kind::Blob || k == sh::Kind::Timestamp || k == sh::Kind::JSONValue ||
         k == sh::Kind::Double;
}

base::Status TextInto(const sh::TypeDesc& t, void* slot, const sh::FieldDesc* tags, const std::string& s) {
  switch (t.kind) {
    case sh::Kind::String: *static_cast<sh::StringSlot*>(slot) = s; return {};
    case sh::Kind::Blob: {
      auto b = Base64Decode(s);
      if (!b) return base::Fail(b.error());
      *static_cast<sh::BlobSlot*>(slot) = std::make_shared<std::string>(std::move(*b));
      return {};
    }
    case sh::Kind::Timestamp: {
      const char* f = tags && tags->timestamp_format ? tags->timestamp_format : kISO8601TimeFormatName;
      auto tp = ParseTime(f, s);
      if (!tp) return base::Fail(tp.error());
      *static_cast<sh::TimestampSlot*>(slot) = *tp;
      return {};
    }
    case sh::Kind::JSONValue: {
      auto v = DecodeJSONValue(s, NoEscape);
      if (!v) return base::Fail(v.error());
      *static_cast<sh::JSONValueSlot*>(slot) = std::make_shared<sh::JSONValue>(std::move(*v));
      return {};
    }
    case sh::Kind::Double: {
      double v;
      if (EqualFold(s, "NaN")) {
        v = std::nan("");
      } else if (EqualFold(s, "Infinity")) {
        v = INFINITY;
      } else if (EqualFold(s, "-Infinity")) {
        v = -INFINITY;
      } else {
        return base::Fail("unknown JSON number value: " + s);
      }
      *static_cast<sh::DoubleSlot*>(slot) = v;
      return {};
    }
    default: return base::Fail(fmt::format("a text does not fit a {} member", sh::KindTypeName(t.kind)));
  }
}

bool TakesNumber(sh::Kind k) { return k == sh::Kind::Integer || k == sh::Kind::Double || k == sh::Kind::Timestamp; }

bool NumberInto(const sh::TypeDesc& t, void* slot, double d) {
  switch (t.kind) {
    case sh::Kind::Integer: {
      double tr = std::trunc(d);
      if (!std::isfinite(tr) || tr < -9223372036854775808.0 || tr >= 9223372036854775808.0) return false;
      *static_cast<sh::IntegerSlot*>(slot) = static_cast<int64_t>(tr);
      return true;
    }
    case sh::Kind::Double: *static_cast<sh::DoubleSlot*>(slot) = d; return true;
    case sh::Kind::Timestamp: {
      long double ms = std::trunc(static_cast<long double>(d) * 1000.0L);
      // Milliseconds that a signed 64-bit count of nanoseconds can hold.
      if (!std::isfinite(static_cast<double>(ms)) || std::fabs(static_cast<double>(ms)) > 9.2e15) return false;
      *static_cast<sh::TimestampSlot*>(slot) = sh::TimePoint(std::chrono::milliseconds(static_cast<int64_t>(ms)));
      return true;
    }
    default: return false;
  }
}

}  // namespace detail

base::Status UnmarshalJSON(sh::Record& r, std::string_view body) { return Unmarshal(r, body, false); }
base::Status UnmarshalJSONCaseInsensitive(sh::Record& r, std::string_view body) { return Unmarshal(r, body, true); }

std::pair<ErrorEnvelope, kezerr::Err> UnmarshalJSONError(std::string_view body, std::string_view code_key,
                                                         std::string_view message_key) {
  ErrorEnvelope env;
  auto j = ParseFirst(body);
  if (j && !*j) return {env, kezerr::NewUnmarshalError(nullptr, "error message missing", std::string(body))};
  std::string why;
  if (!j) {
    why = j.error().What();
  } else if (!(*j)->is_object() && !(*j)->is_null()) {
    why = fmt::format("cannot read {} into an error envelope", (*j)->type_name());
  } else if ((*j)->is_object()) {
    auto take = [&](std::string_view key, std::optional<std::string>& into) {
      const json* v = Lookup(**j, key, false);
      if (!v) v = Lookup(**j, key, true);
      if (!v || v->is_null()) return true;
      if (!v->is_string()) {
        why = fmt::format("cannot read {} into the {} of an error envelope", v->type_name(), key);
        return false;
      }
      into = v->get<std::string>();
      return true;
    };
    if (take(code_key, env.Code)) take(message_key, env.Message);
  }
  if (!why.empty()) {
    return {env, kezerr::NewUnmarshalError(kezerr::Plain(why), "failed decoding error message", std::string(body))};
  }
  return {env, nullptr};
}

}  // namespace kez::protocol::jsonutil
