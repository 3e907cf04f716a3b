#include "kez-sdk/kez/kezutil/kezutil.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/strings/strings.h"
#include "kez-sdk/internal/jmespath/jmespath.h"

namespace kez::kezutil {

namespace sh = protocol::shape;
using internal::jmespath::Object;

namespace {

class RecordObject final : public Object {
 public:
  explicit RecordObject(const Record& r) : r_(r) {}
  // A step names the field spelled like it with its first letter upper
  // case, as paginators name "nextToken" for the field NextToken.
  std::optional<Value> Get(std::string_view key) const override {
    std::string upper(key);
    if (!upper.empty()) upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    const sh::StructDesc& d = r_.Descriptor();
    for (const std::string_view want : {key, std::string_view(upper)}) {
      for (size_t i = 0; i < d.count; ++i) {
        const sh::FieldDesc& f = d.fields[i];
        if (want == f.name && !f.Has(sh::kPrivate)) return SlotValue(*f.type, sh::SlotOf(r_, f));
      }
    }
    return std::nullopt;
  }
  std::vector<std::string> Keys() const override {
    std::vector<std::string> out;
    const sh::StructDesc& d = r_.Descriptor();
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& f = d.fields[i];
      if (!f.Has(sh::kPrivate) && sh::Present(*f.type, sh::SlotOf(r_, f))) out.push_back(f.name);
    }
    return out;
  }
  bool IsRecord() const override { return true; }

 private:
  const Record& r_;
};

class MapView final : public Object {
 public:
  MapView(const sh::TypeDesc& t, const void* slot) : t_(t), slot_(slot) {}
  std::optional<Value> Get(std::string_view key) const override {
    const void* e = t_.ops->find(slot_, std::string(key));
    if (!e) return std::nullopt;
    return SlotValue(*t_.elem, e);
  }
  std::vector<std::string> Keys() const override {
    std::vector<std::string> out;
    t_.ops->keys(slot_, out);
    return out;
  }

 private:
  const sh::TypeDesc& t_;
  const void* slot_;
};

// ---- SetValueAtPath --------------------------------------------------------

// A place: a slot of a known type, or a record.
struct Place {
  const sh::TypeDesc* t = nullptr;
  void* slot = nullptr;
  Record* rec = nullptr;
};

using base::strings::EqualFold;

std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

// "(.+)\[(-?\d+)?\]$": name, whether an index was given, and the index.
bool MatchIndex(std::string_view c, std::string_view& name, bool& all, int32_t& idx) {
  if (c.size() < 3 || c.back() != ']') return false;
  size_t open = c.rfind('[');
  if (open == std::string_view::npos || open == 0) return false;
  std::string_view inner = c.substr(open + 1, c.size() - open - 2);
  name = c.substr(0, open);
  if (inner.empty()) {
    all = true;
    return true;
  }
  std::string_view digits = inner[0] == '-' ? inner.substr(1) : inner;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
    return false;
  }
  long long v = 0;
  try {
    v = std::stoll(std::string(inner));
  } catch (...) {
    return false;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  all = false;
  idx = static_cast<int32_t>(v);
  return true;
}

// Follows a place to the record or slot it holds, creating nothing.
Place Deref(const Place& p) {
  if (p.rec) return p;
  if (p.t->kind == sh::Kind::Structure) {
    Record* r = p.t->ops->record(p.slot);
    return r ? Place{nullptr, nullptr, r} : Place{};
  }
  return p;
}

bool IsReference(const sh::TypeDesc& t) {
  return t.kind != sh::Kind::List && t.kind != sh::Kind::Map;
}

void MakeTarget(const sh::TypeDesc& t, void* slot) {
  switch (t.kind) {
    case sh::Kind::Structure: t.ops->make(t, slot); return;
    case sh::Kind::String: *static_cast<sh::StringSlot*>(slot) = std::string(); return;
    case sh::Kind::Integer: *static_cast<sh::IntegerSlot*>(slot) = 0; return;
    case sh::Kind::Double: *static_cast<sh::DoubleSlot*>(slot) = 0.0; return;
    case sh::Kind::Boolean: *static_cast<sh::BooleanSlot*>(slot) = false; return;
    case sh::Kind::Timestamp: *static_cast<sh::TimestampSlot*>(slot) = sh::TimePoint{}; return;
    case sh::Kind::Blob: *static_cast<sh::BlobSlot*>(slot) = std::make_shared<std::string>(); return;
    default: return;
  }
}

std::vector<Place> Walk(Record& root, std::string_view path, bool clear_at_end) {
  auto alts = Split(path, "||");
  if (alts.size() >= 2) {
    for (auto a : alts) {
      auto r = Walk(root, a, clear_at_end);
      if (!r.empty()) return r;
    }
    return {};
  }
  std::vector<Place> cur{Place{nullptr, nullptr, &root}};
  auto comps = Split(path, ".");
  for (size_t ci = 0; ci < comps.size() && !cur.empty(); ++ci) {
    std::string_view c = base::strings::TrimSpace(comps[ci]);
    if (c.empty()) return {};
    bool last = ci + 1 == comps.size();
    std::string_view name = c;
    bool all = false;
    int32_t idx = 0;
    bool indexed = MatchIndex(c, name, all, idx);
    if (!indexed) name = c;
    std::vector<Place> next;
    for (auto& p0 : cur) {
      Place p = Deref(p0);
      if (!p.rec) continue;
      const sh::StructDesc& d = p.rec->Descriptor();
      if (name == "*") {
        for (size_t i = 0; i < d.count; ++i) {
          Place fp{d.fields[i].type, sh::SlotOf(*p.rec, d.fields[i])};
          if (sh::Present(*fp.t, fp.slot)) next.push_back(fp);
        }
        continue;
      }
      const sh::FieldDesc* found = nullptr;
      int matches = 0;
      for (size_t i = 0; i < d.count; ++i) {
        if (EqualFold(d.fields[i].name, name)) {
          found = &d.fields[i];
          ++matches;
        }
      }
      if (matches != 1 || found->Has(sh::kPrivate)) continue;
      Place fp{found->type, sh::SlotOf(*p.rec, *found)};
      if (clear_at_end && last && IsReference(*fp.t) && !indexed) {
        if (sh::Present(*fp.t, fp.slot)) {
          switch (fp.t->kind) {
            case sh::Kind::Structure: fp.t->ops->reset(fp.slot); break;
            case sh::Kind::String: static_cast<sh::StringSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Integer: static_cast<sh::IntegerSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Double: static_cast<sh::DoubleSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Boolean: static_cast<sh::BooleanSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Timestamp: static_cast<sh::TimestampSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Blob: static_cast<sh::BlobSlot*>(fp.slot)->reset(); break;
            case sh::Kind::JSONValue: static_cast<sh::JSONValueSlot*>(fp.slot)->reset(); break;
            case sh::Kind::Stream: static_cast<sh::StreamSlot*>(fp.slot)->reset(); break;
            default: break;
          }
        }
        return {fp};
      }
      if (IsReference(*fp.t) && !sh::Present(*fp.t, fp.slot)) MakeTarget(*fp.t, fp.slot);
      next.push_back(fp);
    }
    if (indexed) {
      std::vector<Place> idxd;
      for (auto& p : next) {
        if (p.rec || p.t->kind != sh::Kind::List || !sh::Present(*p.t, p.slot)) continue;
        size_t n = p.t->ops->size(p.slot);
        auto elem = [&](size_t i) {
          Place e{p.t->elem, p.t->ops->at(p.slot, i)};
          if (sh::Present(*e.t, e.slot)) idxd.push_back(e);
        };
        if (all) {
          for (size_t i = 0; i < n; ++i) elem(i);
        } else {
          int64_t i = idx < 0 ? static_cast<int64_t>(n) + idx : idx;
          if (i >= 0 && i < static_cast<int64_t>(n)) elem(static_cast<size_t>(i));
        }
      }
      next = std::move(idxd);
    }
    cur = std::move(next);
  }
  return cur;
}

[[noreturn]] void NotAssignable(const Value& v, const sh::TypeDesc& t) {
  throw std::logic_error("SetValueAtPath: a " + v.TypeName() + " value cannot be stored in a " +
                         std::string(sh::KindTypeName(t.kind)) + " field");
}

void Store(const Place& p, const Value& v) {
  if (p.rec) {
    throw std::logic_error("SetValueAtPath: a " + v.TypeName() + " value cannot replace a record");
  }
  void* s = p.slot;
  switch (p.t->kind) {
    case sh::Kind::String:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::StringSlot*>(s) = std::string());
      if (!v.IsString()) NotAssignable(v, *p.t);
      *static_cast<sh::StringSlot*>(s) = v.AsString();
      return;
    case sh::Kind::Integer:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::IntegerSlot*>(s) = 0);
      if (!v.IsInt()) NotAssignable(v, *p.t);
      *static_cast<sh::IntegerSlot*>(s) = v.AsInt();
      return;
    case sh::Kind::Double:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::DoubleSlot*>(s) = 0.0);
      if (!v.IsDouble()) NotAssignable(v, *p.t);
      *static_cast<sh::DoubleSlot*>(s) = v.AsNumber();
      return;
    case sh::Kind::Boolean:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::BooleanSlot*>(s) = false);
      if (!v.IsBool()) NotAssignable(v, *p.t);
      *static_cast<sh::BooleanSlot*>(s) = v.AsBool();
      return;
    case sh::Kind::Timestamp:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::TimestampSlot*>(s) = sh::TimePoint{});
      if (!v.IsTime()) NotAssignable(v, *p.t);
      *static_cast<sh::TimestampSlot*>(s) = v.AsTime();
      return;
    case sh::Kind::Blob:
      if (v.IsNull()) return static_cast<void>(*static_cast<sh::BlobSlot*>(s) = nullptr);
      if (!v.IsString()) NotAssignable(v, *p.t);
      *static_cast<sh::BlobSlot*>(s) = std::make_shared<std::string>(v.AsString());
      return;
    default:
      if (v.IsNull()) {
        if (p.t->ops) p.t->ops->reset(s);
        return;
      }
      NotAssignable(v, *p.t);
  }
}

}  // namespace

Value RecordValue(const Record& r) { return Value(std::make_shared<const RecordObject>(r)); }

Value SlotValue(const sh::TypeDesc& t, const void* slot) {
  if (!sh::Present(t, slot)) return Value();
  switch (t.kind) {
    case sh::Kind::Structure: return RecordValue(*t.ops->record(slot));
    case sh::Kind::List: {
      Value::List l;
      size_t n = t.ops->size(slot);
      for (size_t i = 0; i < n; ++i) l.push_back(SlotValue(*t.elem, t.ops->at(slot, i)));
      return Value(std::move(l));
    }
    case sh::Kind::Map: return Value(std::make_shared<const MapView>(t, slot));
    case sh::Kind::String: return Value(**static_cast<const sh::StringSlot*>(slot));
    case sh::Kind::Integer: return Value(**static_cast<const sh::IntegerSlot*>(slot));
    case sh::Kind::Double: return Value(**static_cast<const sh::DoubleSlot*>(slot));
    case sh::Kind::Boolean: return Value(**static_cast<const sh::BooleanSlot*>(slot));
    case sh::Kind::Timestamp: return Value(**static_cast<const sh::TimestampSlot*>(slot));
    case sh::Kind::Blob: return Value(**static_cast<const sh::BlobSlot*>(slot));
    case sh::Kind::JSONValue: return internal::jmespath::FromJSON(**static_cast<const sh::JSONValueSlot*>(slot));
    case sh::Kind::Stream: return Value();
  }
  return Value();
}

bool DeepEqual(const Value& a, const Value& b) { return internal::jmespath::Equal(a, b, false); }

bool DeepEqual(const std::vector<Value>& a, const std::vector<Value>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!DeepEqual(a[i], b[i])) return false;
  }
  return true;
}

base::Result<std::vector<Value>> ValuesAtPath(const Record& r, std::string_view expression) {
  auto res = internal::jmespath::Search(expression, RecordValue(r));
  if (!res) return std::unexpected(res.error());
  if (res->IsNull()) return std::vector<Value>{};
  if (res->IsList()) return res->AsList();
  if (res->IsObject() && !res->AsObject().IsRecord() && res->AsObject().Keys().empty()) return std::vector<Value>{};
  return std::vector<Value>{*res};
}

void SetValueAtPath(Record& r, std::string_view path, const Value& v) {
  for (auto& p : Walk(r, path, v.IsNull())) {
    if (!p.rec && IsReference(*p.t) && !sh::Present(*p.t, p.slot)) continue;
    Store(p, v);
  }
}

}  // namespace kez::kezutil
