// Response documents are read in one pass from the reader's events into the
// record: each open element is a frame saying what it fills. What a tree
// walk would need to look ahead for (map entries whose value precedes its
// key, one element read by two members, children met before the wrapper) is
// captured as a small subtree and replayed once its context is known.
#include <fmt/format.h>

#include <deque>
#include <memory>

#include "kez-sdk/private/protocol/scalar_text.h"
#include "kez-sdk/private/protocol/shape/reset.h"
#include "kez-sdk/private/protocol/timestamp.h"
#include "kez-sdk/private/protocol/xml/xmlutil/expat_parser.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"

namespace kez::protocol::xmlutil {

namespace sh = shape;

namespace {

// Deeper documents are refused: captured subtrees are walked recursively.
constexpr size_t kMaxDepth = 1000;

// Attributes of one element: "prefix:local" (or "local") and value.
using Attrs = std::vector<std::pair<std::string, std::string>>;

struct CapNode {
  std::string local;
  Attrs attrs;
  std::string text;
  bool run_open = false;
  std::vector<CapNode> children;
};

// The element name a member is read from.
const char* ElementName(const sh::FieldDesc& f) {
  if (f.Has(sh::kFlattened) && f.list_member) return f.list_member;
  return f.wire ? f.wire : f.name;
}

// Compares without measuring the name first: most members differ early.
bool NameIs(const char* name, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (name[i] != s[i]) return false;
  }
  return name[s.size()] == '\0';
}

bool Readable(const sh::FieldDesc& f) { return !f.Has(sh::kPrivate) && !f.Has(sh::kNoXML); }

std::string TypeName(const sh::TypeDesc& t) {
  switch (t.kind) {
    case sh::Kind::JSONValue: return "JSONValue";
    case sh::Kind::Stream: return "stream";
    default: return std::string(sh::KindTypeName(t.kind));
  }
}

base::Status SetScalar(const sh::TypeDesc& t, void* slot, const sh::FieldDesc* tags, const std::string& text) {
  const char* format = tags && tags->timestamp_format ? tags->timestamp_format : kISO8601TimeFormatName;
  if (auto st = ParseScalarInto(t, slot, text, format)) return *st;
  return base::Fail(fmt::format("unsupported value: {} ({})", text, TypeName(t)));
}

class Decoder {
 public:
  Decoder(sh::Record& root, std::string_view wrapper) : root_(root), wrapper_(wrapper) {}

  bool Started() const { return started_; }
  bool Failed() const { return err_.has_value(); }
  base::Status Result() const { return err_ ? base::Status(std::unexpected(*err_)) : base::Status(); }

  void Start(std::string_view local, Attrs attrs) {
    if (Failed()) return;
    if (skip_ > 0) {
      ++skip_;
      return;
    }
    if (frames_.empty()) {
      if (started_) return;
      started_ = true;
      if (wrapper_.empty()) {
        OpenRecord(root_, std::move(attrs));
      } else {
        Frame f{Kind::RootSearch};
        f.attrs = NewAttrs(std::move(attrs), 0);
        frames_.push_back(f);
      }
      return;
    }
    Frame& top = frames_.back();
    switch (top.kind) {
      case Kind::Record: return RecordChild(frames_.size() - 1, local, std::move(attrs));
      case Kind::List: {
        std::string_view item = top.tags && top.tags->list_member ? top.tags->list_member : "member";
        if (local != item) return Skip();
        const sh::TypeDesc& t = *top.type;
        void* slot = top.slot;
        size_t i = top.next_item++;
        void* elem = i < t.ops->size(slot) ? t.ops->at(slot, i) : t.ops->append(slot);
        return OpenTarget(*t.elem, elem, nullptr, std::move(attrs));
      }
      case Kind::Map:
        if (local != "entry") return Skip();
        return BeginCapture(Capture{.purpose = Purpose::MapEntry, .type = top.type, .slot = top.slot, .tags = top.tags}, local,
                            std::move(attrs));
      case Kind::Scalar: top.run_open = false; return Skip();
      case Kind::RootSearch:
        if (!found_ && local == wrapper_) {
          found_ = true;
          root_children_.clear();
          return OpenRecord(root_, std::move(attrs));
        }
        if (found_) return Skip();
        return BeginCapture(Capture{.purpose = Purpose::RootChild}, local, std::move(attrs));
      case Kind::Capture: {
        CapNode* parent = top.node;
        parent->run_open = false;
        CapNode& child = parent->children.emplace_back();
        child.local = std::string(local);
        child.attrs = std::move(attrs);
        Frame f{Kind::Capture};
        f.node = &child;
        frames_.push_back(f);
        return;
      }
    }
  }

  void Text(std::string_view data) {
    if (Failed() || skip_ > 0 || frames_.empty()) return;
    Frame& top = frames_.back();
    if (top.kind == Kind::Scalar) {
      if (!top.run_open) text_.clear();
      top.run_open = true;
      text_.append(data);
    } else if (top.kind == Kind::Capture) {
      if (!top.node->run_open) top.node->text.clear();
      top.node->run_open = true;
      top.node->text.append(data);
    }
  }

  // A comment, processing instruction or character-data section edge: the
  // text read so far is no longer continued.
  void Boundary() {
    if (Failed() || skip_ > 0 || frames_.empty()) return;
    Frame& top = frames_.back();
    if (top.kind == Kind::Scalar) top.run_open = false;
    if (top.kind == Kind::Capture) top.node->run_open = false;
  }

  void End() {
    if (Failed()) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (frames_.empty()) return;
    Frame f = frames_.back();
    switch (f.kind) {
      case Kind::Scalar:
        frames_.pop_back();
        if (auto st = SetScalar(*f.type, f.slot, f.tags, text_); !st) Fail(st.error());
        return;
      case Kind::Record: return EndRecord(f);
      case Kind::List:
      case Kind::Map: frames_.pop_back(); return;
      case Kind::Capture:
        frames_.pop_back();
        if (f.capture >= 0) Complete(f.capture);
        return;
      case Kind::RootSearch: {
        frames_.pop_back();
        Attrs attrs;
        if (f.attrs >= 0) {
          attrs = std::move(attr_sets_[static_cast<size_t>(f.attrs)].attrs);
          DropAttrs(f.attrs);
        }
        if (found_) return;
        // No wrapper child: the root element itself is the record.
        auto children = std::move(root_children_);
        OpenRecord(root_, std::move(attrs));
        for (auto& c : children) Replay(c);
        End();
        return;
      }
    }
  }

  void Fail(base::Error e) {
    if (suppress_ > 0 || err_) return;
    err_ = std::move(e);
  }

 private:
  enum class Kind : uint8_t { Record, List, Map, Scalar, RootSearch, Capture };
  enum class Purpose : uint8_t { MapEntry, FanOut, RootChild };

  struct Frame {
    Kind kind;
    const sh::TypeDesc* type = nullptr;
    void* slot = nullptr;
    const sh::FieldDesc* tags = nullptr;
    sh::Record* rec = nullptr;
    size_t next_item = 0;   // List: index of the next item element
    int attrs = -1;         // Record, RootSearch: index into attr_sets_
    bool run_open = false;  // Scalar: the text continues
    CapNode* node = nullptr;  // Capture: the node being filled
    int capture = -1;         // Capture: the capture it completes, on its outermost frame
  };

  // An element captured until what it fills is known.
  struct Capture {
    Purpose purpose;
    const sh::TypeDesc* type = nullptr;  // MapEntry: the map
    void* slot = nullptr;
    const sh::FieldDesc* tags = nullptr;
    sh::Record* rec = nullptr;  // FanOut: the record whose members read it
    std::vector<const sh::FieldDesc*> members = {};
    CapNode root = {};
  };

  // A record element's attributes and which members found child elements.
  struct AttrSet {
    Attrs attrs;
    std::vector<bool> seen;
  };

  int NewAttrs(Attrs attrs, size_t members) {
    if (attrs.empty()) return -1;
    attr_sets_.push_back(AttrSet{std::move(attrs), std::vector<bool>(members)});
    return static_cast<int>(attr_sets_.size() - 1);
  }

  void Skip() { skip_ = 1; }

  void OpenRecord(sh::Record& rec, Attrs attrs) {
    sh::Record* r = &rec;
    // A structure payload member is the element itself.
    if (const sh::FieldDesc* p = r->Descriptor().PayloadField(); p && p->type->kind == sh::Kind::Structure) {
      void* slot = sh::SlotOf(*r, *p);
      if (!p->type->ops->present(slot)) p->type->ops->make(*p->type, slot);
      r = p->type->ops->record(slot);
    }
    Frame f{Kind::Record};
    f.rec = r;
    f.attrs = NewAttrs(std::move(attrs), r->Descriptor().count);
    frames_.push_back(f);
  }

  void OpenTarget(const sh::TypeDesc& t, void* slot, const sh::FieldDesc* tags, Attrs attrs) {
    Frame f{Kind::Scalar};
    f.type = &t;
    f.slot = slot;
    f.tags = tags;
    switch (t.kind) {
      case sh::Kind::Structure:
        if (!t.ops->present(slot)) t.ops->make(t, slot);
        return OpenRecord(*t.ops->record(slot), std::move(attrs));
      case sh::Kind::List: f.kind = Kind::List; break;
      case sh::Kind::Map:
        if (!t.ops->present(slot)) t.ops->make(t, slot);
        f.kind = Kind::Map;
        break;
      default: text_.clear(); break;
    }
    frames_.push_back(f);
  }

  void OpenMember(sh::Record& rec, const sh::FieldDesc& m, std::string_view local, Attrs attrs) {
    const sh::TypeDesc& t = *m.type;
    void* slot = sh::SlotOf(rec, m);
    if (m.Has(sh::kFlattened) && t.kind == sh::Kind::List) {
      return OpenTarget(*t.elem, t.ops->append(slot), nullptr, std::move(attrs));
    }
    if (m.Has(sh::kFlattened) && t.kind == sh::Kind::Map) {
      if (!t.ops->present(slot)) t.ops->make(t, slot);
      return BeginCapture(Capture{.purpose = Purpose::MapEntry, .type = &t, .slot = slot, .tags = &m}, local, std::move(attrs));
    }
    OpenTarget(t, slot, &m, std::move(attrs));
  }

  void RecordChild(size_t at, std::string_view local, Attrs attrs) {
    sh::Record* rec = frames_[at].rec;
    int set = frames_[at].attrs;
    const sh::StructDesc& d = rec->Descriptor();
    const sh::FieldDesc* first = nullptr;
    std::vector<const sh::FieldDesc*> more;
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& m = d.fields[i];
      if (!Readable(m) || !NameIs(ElementName(m), local)) continue;
      if (set >= 0) attr_sets_[static_cast<size_t>(set)].seen[i] = true;
      if (!first) {
        first = &m;
      } else {
        if (more.empty()) more.push_back(first);
        more.push_back(&m);
      }
    }
    if (!first) return Skip();
    if (more.empty()) return OpenMember(*rec, *first, local, std::move(attrs));
    Capture c{.purpose = Purpose::FanOut};
    c.rec = rec;
    c.members = std::move(more);
    BeginCapture(std::move(c), local, std::move(attrs));
  }

  // Members that met no child element read an attribute of the same name.
  void EndRecord(const Frame& f) {
    if (f.attrs >= 0) {
      const sh::StructDesc& d = f.rec->Descriptor();
      for (size_t i = 0; i < d.count && !Failed(); ++i) {
        AttrSet& set = attr_sets_[static_cast<size_t>(f.attrs)];
        const sh::FieldDesc& m = d.fields[i];
        if (set.seen[i] || !Readable(m)) continue;
        std::string_view name = ElementName(m);
        for (auto& [k, v] : set.attrs) {
          if (k != name) continue;
          std::string value = v;
          Start(name, {});
          Text(value);
          End();
          break;
        }
      }
      DropAttrs(f.attrs);
    }
    frames_.pop_back();
  }

  // Sets are made and dropped in the nesting order of their elements.
  void DropAttrs(int index) {
    if (index >= 0 && static_cast<size_t>(index) + 1 == attr_sets_.size()) attr_sets_.pop_back();
  }

  void BeginCapture(Capture c, std::string_view local, Attrs attrs) {
    c.root.local = std::string(local);
    c.root.attrs = std::move(attrs);
    captures_.push_back(std::move(c));
    Frame f{Kind::Capture};
    f.node = &captures_.back().root;
    f.capture = static_cast<int>(captures_.size() - 1);
    frames_.push_back(f);
  }

  void Complete(int index) {
    Capture c = std::move(captures_[static_cast<size_t>(index)]);
    captures_.pop_back();
    switch (c.purpose) {
      case Purpose::RootChild: root_children_.push_back(std::move(c.root)); return;
      case Purpose::FanOut:
        for (const sh::FieldDesc* m : c.members) {
          OpenMember(*c.rec, *m, c.root.local, c.root.attrs);
          ReplayContent(c.root);
          End();
        }
        return;
      case Purpose::MapEntry: {
        std::string_view keyName = c.tags && c.tags->map_key ? c.tags->map_key : "key";
        std::string_view valueName = c.tags && c.tags->map_value ? c.tags->map_value : "value";
        std::vector<const CapNode*> keys, values;
        for (auto& n : c.root.children) {
          if (n.local == keyName) keys.push_back(&n);
          if (n.local == valueName) values.push_back(&n);
        }
        // Values are stored with whatever they read; their errors are dropped.
        ++suppress_;
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
          void* slot = c.type->ops->put(c.slot, keys[i]->text);
          sh::Reset(*c.type->elem, slot);
          OpenTarget(*c.type->elem, slot, nullptr, values[i]->attrs);
          ReplayContent(*values[i]);
          End();
        }
        --suppress_;
        return;
      }
    }
  }

  void ReplayContent(const CapNode& n) {
    if (!n.text.empty()) Text(n.text);
    for (auto& c : n.children) Replay(c);
  }
  void Replay(const CapNode& n) {
    Start(n.local, n.attrs);
    ReplayContent(n);
    End();
  }

  sh::Record& root_;
  std::string_view wrapper_;
  bool started_ = false;
  bool found_ = false;
  std::vector<Frame> frames_;
  std::deque<Capture> captures_;
  std::vector<AttrSet> attr_sets_;
  std::vector<CapNode> root_children_;
  std::string text_;  // the open scalar element's text
  size_t skip_ = 0;
  int suppress_ = 0;
  std::optional<base::Error> err_;
};

// Connects the parser's callbacks to a decoder.
struct Session {
  detail::Parser parser;
  Decoder dec;
  size_t depth = 0;

  Session(sh::Record& r, std::string_view wrapper) : dec(r, wrapper) {
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetCommentHandler(parser.get(), [](void* s, const XML_Char*) { Self(s).Edge(); });
    XML_SetProcessingInstructionHandler(parser.get(), [](void* s, const XML_Char*, const XML_Char*) { Self(s).Edge(); });
    XML_SetCdataSectionHandler(parser.get(), [](void* s) { Self(s).Edge(); }, [](void* s) { Self(s).Edge(); });
  }

  static Session& Self(void* s) { return *static_cast<Session*>(s); }

  static void OnStart(void* s, const XML_Char* name, const XML_Char** atts) {
    Session& self = Self(s);
    if (++self.depth > kMaxDepth) {
      self.dec.Fail(base::Error(fmt::format("XML nested deeper than {} levels", kMaxDepth)));
    } else {
      Attrs attrs;
      for (const XML_Char** a = atts; *a; a += 2) {
        auto n = detail::SplitName(a[0]);
        std::string key = n.prefix.empty() ? std::string(n.local) : fmt::format("{}:{}", n.prefix, n.local);
        attrs.emplace_back(std::move(key), a[1]);
      }
      self.dec.Start(detail::SplitName(name).local, std::move(attrs));
    }
    self.StopOnFailure();
  }
  static void OnEnd(void* s, const XML_Char*) {
    Session& self = Self(s);
    --self.depth;
    self.dec.End();
    self.StopOnFailure();
  }
  static void OnText(void* s, const XML_Char* data, int len) {
    Self(s).dec.Text(std::string_view(data, static_cast<size_t>(len)));
  }
  void Edge() { dec.Boundary(); }
  void StopOnFailure() {
    if (dec.Failed()) parser.Stop();
  }

  base::Status Finish(detail::Parser::Outcome o) {
    switch (o) {
      case detail::Parser::Outcome::Done:
      case detail::Parser::Outcome::Stopped: return dec.Result();
      case detail::Parser::Outcome::NoElement:
        if (!dec.Started()) return {};
        [[fallthrough]];
      default: return std::unexpected(parser.Failure());
    }
  }
};

}  // namespace

base::Status UnmarshalXML(sh::Record& r, platform::Reader& body, std::string_view wrapper) {
  Session s(r, wrapper);
  return s.Finish(s.parser.Feed(body));
}

base::Status UnmarshalXML(sh::Record& r, std::string_view document, std::string_view wrapper) {
  Session s(r, wrapper);
  return s.Finish(s.parser.Feed(document));
}

}  // namespace kez::protocol::xmlutil
