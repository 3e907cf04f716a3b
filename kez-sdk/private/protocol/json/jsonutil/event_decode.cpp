// Response bodies read in one pass over the parser's events, straight into
// the records' slots through their descriptor tables: no document is built.
// Whatever this pass cannot answer exactly as the document reader does is
// handed back to it (DecodeEvents answers false), with the record as it was.
#include <nlohmann/json.hpp>
#include <vector>

#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/json/jsonutil/decode.h"
#include "kez-sdk/private/protocol/shape/reset.h"

namespace kez::protocol::jsonutil::detail {

namespace sh = shape;
using json = nlohmann::json;

namespace {

// Where the next value goes; a null type skips it.
struct Target {
  const sh::TypeDesc* type = nullptr;
  void* slot = nullptr;
  const sh::FieldDesc* tags = nullptr;
};

// Event handler of nlohmann's SAX parser. Every member the body names below
// the top record starts absent (top-level members already set hand the body
// back), so values are stored as they arrive; a repeated key would merge
// where the document reader keeps the last value, so it hands the body back.
class Decoder {
 public:
  Decoder(sh::Record& root, bool fold) : root_(root), fold_(fold) { frames_.reserve(16); }

  // Top-level members are all absent again when the pass gave up.
  void Undo() {
    const sh::StructDesc& d = root_.Descriptor();
    for (size_t i : touched_) {
      const sh::FieldDesc& f = d.fields[i];
      sh::Reset(*f.type, sh::SlotOf(root_, f));
    }
  }

  bool null() { return Value() != nullptr; }

  bool boolean(bool v) {
    const Target* t = Value();
    if (!t) return false;
    if (!t->type) return true;
    if (t->type->kind != sh::Kind::Boolean) return false;
    *static_cast<sh::BooleanSlot*>(t->slot) = v;
    return true;
  }

  bool number_integer(json::number_integer_t v) { return Number(static_cast<double>(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Number(static_cast<double>(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return Number(v); }

  bool string(json::string_t& s) {
    const Target* t = Value();
    if (!t) return false;
    if (!t->type) return true;
    if (!TakesText(t->type->kind)) return false;
    return TextInto(*t->type, t->slot, t->tags, s).has_value();
  }

  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) {
    const Target* t = Value();
    if (!t) return false;
    ++open_;
    if (!t->type) return Push({Frame::Skip});
    return OpenObject(*t);
  }

  bool key(json::string_t& k) {
    Frame& f = frames_.back();
    switch (f.kind) {
      case Frame::Skip: return true;
      case Frame::Map: {
        size_t before = f.type->ops->size(f.slot);
        void* slot = f.type->ops->put(f.slot, k);
        if (f.type->ops->size(f.slot) == before) return false;  // repeated key
        pending_ = {f.type->elem, slot, nullptr};
        return true;
      }
      case Frame::Record: return Member(f, k);
      case Frame::List: return false;
    }
    return false;
  }

  bool end_object() { return Close(); }

  bool start_array(std::size_t) {
    const Target* t = Value();
    if (!t) return false;
    ++open_;
    if (!t->type) return Push({Frame::Skip});
    if (t->type->kind != sh::Kind::List || t->type->ops->present(t->slot)) return false;
    t->type->ops->make(*t->type, t->slot);
    return Push({.kind = Frame::List, .type = t->type, .slot = t->slot});
  }

  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Frame {
    enum Kind : uint8_t { Record, List, Map, Skip } kind;
    const sh::TypeDesc* type = nullptr;  // List, Map
    void* slot = nullptr;                // List, Map
    sh::Record* record = nullptr;        // Record
    size_t seen = 0;                     // Record: its members' marks start here in seen_
  };

  bool Push(Frame f) {
    frames_.push_back(f);
    return true;
  }

  bool Close() {
    --open_;
    if (frames_.back().kind == Frame::Record) seen_.resize(frames_.back().seen);
    frames_.pop_back();
    return true;
  }

  // The target of the value that starts now; nullptr when the pass gives up.
  const Target* Value() {
    if (open_ + 1 > kMaxDepth) return nullptr;
    if (frames_.empty()) {
      if (at_root_) {
        at_root_ = false;
        pending_ = {&root_type_, nullptr, nullptr};
        return &pending_;
      }
      return &skip_;  // not reached: the parser stops after the first value
    }
    Frame& f = frames_.back();
    switch (f.kind) {
      case Frame::Skip: return &skip_;
      case Frame::List: {
        pending_ = {f.type->elem, f.type->ops->append(f.slot), nullptr};
        return &pending_;
      }
      case Frame::Record:
      case Frame::Map: return &pending_;
    }
    return nullptr;
  }

  bool Number(double d) {
    const Target* t = Value();
    if (!t) return false;
    if (!t->type) return true;
    return TakesNumber(t->type->kind) && NumberInto(*t->type, t->slot, d);
  }

  bool OpenObject(const Target& t) {
    if (t.type == &root_type_) return EnterRecord(root_, true);
    if (t.type->kind == sh::Kind::Map) {
      if (t.type->ops->present(t.slot)) return false;
      t.type->ops->make(*t.type, t.slot);
      return Push({.kind = Frame::Map, .type = t.type, .slot = t.slot});
    }
    if (t.type->kind != sh::Kind::Structure || t.type->ops->present(t.slot)) return false;
    t.type->ops->make(*t.type, t.slot);
    return EnterRecord(*t.type->ops->record(t.slot), false);
  }

  bool EnterRecord(sh::Record& r, bool root) {
    const sh::StructDesc& d = r.Descriptor();
    if (const sh::FieldDesc* p = d.PayloadField()) {
      Target t{p->type, sh::SlotOf(r, *p), p};
      if (root) {
        if (sh::Present(*p->type, t.slot)) return false;
        touched_.push_back(static_cast<size_t>(p - d.fields));
      }
      return OpenObject(t);
    }
    size_t at = seen_.size();
    seen_.resize(at + d.count, 0);
    return Push({.kind = Frame::Record, .record = &r, .seen = at});
  }

  // The member a key of a record names: at most one member may match and
  // no member may be named twice, else the body goes to the document reader.
  bool Member(Frame& f, const std::string& k) {
    const sh::StructDesc& d = f.record->Descriptor();
    const sh::FieldDesc* hit = nullptr;
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& fd = d.fields[i];
      if (fd.Has(sh::kPrivate)) continue;
      std::string_view w = fd.WireName();
      if (fold_ ? !base::strings::EqualFold(w, k) : w != k) continue;
      if (hit) return false;
      hit = &fd;
    }
    if (!hit) {
      pending_ = skip_;
      return true;
    }
    size_t i = static_cast<size_t>(hit - d.fields);
    if (seen_[f.seen + i]) return false;
    seen_[f.seen + i] = 1;
    void* slot = sh::SlotOf(*f.record, *hit);
    if (f.record == &root_) {
      if (sh::Present(*hit->type, slot)) return false;
      touched_.push_back(i);
    }
    pending_ = {hit->type, slot, hit};
    return true;
  }

  sh::Record& root_;
  bool fold_;
  bool at_root_ = true;
  size_t open_ = 0;  // containers open, skipped ones included
  std::vector<Frame> frames_;
  std::vector<uint8_t> seen_;    // per open record, which members a key has named
  std::vector<size_t> touched_;  // top-level members this pass has stored into
  Target pending_;
  const Target skip_{};
  // Stands for the top record; only its address is used.
  static constexpr sh::TypeDesc root_type_{sh::Kind::Structure};
};

}  // namespace

bool DecodeEvents(sh::Record& r, std::string_view body, bool fold) {
  Decoder d(r, fold);
  bool ok = json::sax_parse(body.data(), body.data() + body.size(), &d, json::input_format_t::json, false);
  if (!ok) d.Undo();
  return ok;
}

}  // namespace kez::protocol::jsonutil::detail
