#include "kez-sdk/private/protocol/query/queryutil/queryutil.h"

#include <cctype>

#include "kez-sdk/private/protocol/idempotency.h"
#include "kez-sdk/private/protocol/scalar_text.h"

namespace kez::protocol::queryutil {

namespace sh = shape;

namespace {

std::string Join(const std::string& prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
}

class Parser {
 public:
  Parser(Form& form, bool kuvo) : form_(form), kuvo_(kuvo) {}

  base::Status Value(const sh::TypeDesc& t, const void* slot, const std::string& name, const sh::FieldDesc* tags) {
    if (!sh::Present(t, slot)) return {};
    switch (t.kind) {
      case sh::Kind::Structure: return Struct(*t.ops->record(slot), name);
      case sh::Kind::List: return List(t, slot, name, tags);
      case sh::Kind::Map: return Map(t, slot, name, tags);
      default: return Scalar(t, slot, name, tags);
    }
  }

  base::Status Struct(const sh::Record& rec, const std::string& prefix) {
    const sh::StructDesc& d = rec.Descriptor();
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& f = d.fields[i];
      if (f.Has(sh::kPrivate) || f.Has(sh::kIgnore)) continue;
      const void* slot = sh::SlotOf(rec, f);
      std::optional<std::string> token;
      auto wire = TokenOrSlot(f, slot, token);
      if (!wire) return std::unexpected(wire.error());
      slot = *wire;
      if (auto st = Value(*f.type, slot, Join(prefix, MemberName(f)), &f); !st) return st;
    }
    return {};
  }

 private:
  std::string MemberName(const sh::FieldDesc& f) const {
    if (kuvo_ && f.query_name && *f.query_name) return f.query_name;
    std::string name;
    if (f.list_member && *f.list_member && f.Has(sh::kFlattened)) {
      name = f.list_member;
    } else if (f.wire && *f.wire) {
      name = f.wire;
    }
    if (name.empty()) return f.name;
    if (kuvo_) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
  }

  // The name of the n-th element below a list or map level.
  static std::string Numbered(const std::string& name, size_t n) {
    return name.empty() ? std::to_string(n) : name + "." + std::to_string(n);
  }

  bool Flat(const sh::FieldDesc* tags) const { return kuvo_ || (tags && tags->Has(sh::kFlattened)); }

  base::Status List(const sh::TypeDesc& t, const void* slot, std::string name, const sh::FieldDesc* tags) {
    size_t n = t.ops->size(slot);
    if (n == 0) {
      form_[name] = {""};
      return {};
    }
    if (!Flat(tags)) name = Join(name, tags && tags->list_member && *tags->list_member ? tags->list_member : "member");
    for (size_t i = 0; i < n; ++i) {
      if (auto st = Value(*t.elem, t.ops->at(slot, i), Numbered(name, i + 1), nullptr); !st) return st;
    }
    return {};
  }

  base::Status Map(const sh::TypeDesc& t, const void* slot, std::string name, const sh::FieldDesc* tags) {
    std::vector<std::string> keys;
    t.ops->keys(slot, keys);
    if (keys.empty()) {
      form_[name] = {""};
      return {};
    }
    if (!Flat(tags)) name = Join(name, "entry");
    std::string_view keyName = tags && tags->map_key ? tags->map_key : "key";
    std::string_view valueName = tags && tags->map_value ? tags->map_value : "value";
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string entry = Numbered(name, i + 1);
      form_[Join(entry, keyName)] = {keys[i]};
      if (auto st = Value(*t.elem, t.ops->find(slot, keys[i]), Join(entry, valueName), nullptr); !st) return st;
    }
    return {};
  }

  base::Status Scalar(const sh::TypeDesc& t, const void* slot, const std::string& name, const sh::FieldDesc* tags) {
    auto text = ScalarText(t, slot, tags, name);
    if (!text) return std::unexpected(text.error());
    form_[name] = {std::move(*text)};
    return {};
  }

  Form& form_;
  bool kuvo_;
};

}  // namespace

base::Status Parse(Form& form, const sh::Record& input, bool is_kuvo) { return Parser(form, is_kuvo).Struct(input, ""); }

std::string Encode(const Form& form) { return signer::v4::EncodeQueryForm(form); }

}  // namespace kez::protocol::queryutil
