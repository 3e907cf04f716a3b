#include "base/jsonpath/jsonpath.h"

#include <charconv>
#include <optional>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace base::jsonpath {
namespace {

using nlohmann::json;

// A step inside a filter operand path ("@.a[0].b"): a member or one index.
struct SubStep {
  bool isIndex = false;
  std::string name;
  long long index = 0;
};

struct Operand {
  enum class Kind { Current, Root, Literal } kind = Kind::Literal;
  std::vector<SubStep> steps;
  json literal;
};

enum class Op { Exists, Lt, Le, Eq, Ge, Gt };

struct Filter {
  Operand left;
  Op op = Op::Exists;
  Operand right;
};

struct Member { std::string name; };
struct Indexes { std::vector<long long> list; };
struct Slice { std::optional<long long> from, to; };
struct Wildcard {};

using Segment = std::variant<Member, Indexes, Slice, Wildcard, Filter>;

bool IsNameEnd(char c) { return c == '.' || c == '['; }

Result<long long> ParseInt(std::string_view s, std::string_view whole) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size())
    return Fail(fmt::format("invalid index '{}' in path {}", s, whole));
  return v;
}

// Reads filter operand paths, literals and operators from the text between
// "[?(" and ")]".
class FilterParser {
 public:
  FilterParser(std::string_view text, std::string_view whole) : s_(text), whole_(whole) {}

  Result<Filter> Parse() {
    Filter f;
    auto left = ParseOperand();
    if (!left) return Fail(left.error());
    f.left = std::move(*left);
    SkipBlanks();
    if (AtEnd()) {
      if (f.left.kind == Operand::Kind::Literal) return Err("a filter must test an @ or $ path");
      return f;
    }
    if (Consume("exists")) {
      SkipBlanks();
      if (!AtEnd()) return Err("unexpected text after exists");
      if (f.left.kind == Operand::Kind::Literal) return Err("a filter must test an @ or $ path");
      return f;
    }
    if (Consume("<=")) f.op = Op::Le;
    else if (Consume(">=")) f.op = Op::Ge;
    else if (Consume("==")) f.op = Op::Eq;
    else if (Consume("<")) f.op = Op::Lt;
    else if (Consume(">")) f.op = Op::Gt;
    else return Err("unknown filter operator");
    auto right = ParseOperand();
    if (!right) return Fail(right.error());
    f.right = std::move(*right);
    SkipBlanks();
    if (!AtEnd()) return Err("unexpected text after the filter's right operand");
    return f;
  }

 private:
  std::unexpected<Error> Err(std::string_view what) const {
    return Fail(fmt::format("invalid filter in path {}: {}", whole_, what));
  }
  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool Consume(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  static bool IsSubNameEnd(char c) {
    return c == '.' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' ||
           c == '=' || c == '!' || c == ' ' || c == '\t';
  }

  Result<Operand> ParseOperand() {
    SkipBlanks();
    if (AtEnd()) return Err("missing operand");
    Operand o;
    char c = s_[pos_];
    if (c == '@' || c == '$') {
      o.kind = c == '@' ? Operand::Kind::Current : Operand::Kind::Root;
      ++pos_;
      while (!AtEnd() && (s_[pos_] == '.' || s_[pos_] == '[')) {
        SubStep step;
        if (s_[pos_] == '.') {
          ++pos_;
          size_t start = pos_;
          while (!AtEnd() && !IsSubNameEnd(s_[pos_])) ++pos_;
          if (pos_ == start) return Err("empty member name");
          step.name = std::string(s_.substr(start, pos_ - start));
        } else {
          size_t close = s_.find(']', pos_);
          if (close == std::string_view::npos) return Err("missing ]");
          auto idx = ParseInt(s_.substr(pos_ + 1, close - pos_ - 1), whole_);
          if (!idx) return Fail(idx.error());
          step.isIndex = true;
          step.index = *idx;
          pos_ = close + 1;
        }
        o.steps.push_back(std::move(step));
      }
      return o;
    }
    if (c == '\'' || c == '"') {
      std::string text;
      ++pos_;
      while (!AtEnd() && s_[pos_] != c) {
        if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
        text += s_[pos_++];
      }
      if (AtEnd()) return Err("unterminated string literal");
      ++pos_;
      o.literal = std::move(text);
      return o;
    }
    size_t start = pos_;
    while (!AtEnd() && !IsSubNameEnd(s_[pos_])) ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    if (word == "true") o.literal = true;
    else if (word == "false") o.literal = false;
    else if (word == "null") o.literal = nullptr;
    else {
      // Numbers keep their JSON form so 1.5e3 and -2 both read.
      json number = json::parse(word, nullptr, false);
      if (word.empty() || number.is_discarded() || !number.is_number())
        return Err(fmt::format("invalid literal '{}'", word));
      o.literal = number.get<double>();
    }
    return o;
  }

  std::string_view s_;
  std::string_view whole_;
  size_t pos_ = 0;
};

Result<Segment> ParseBracket(std::string_view inner, std::string_view whole) {
  std::string_view t = inner;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t == "*") return Wildcard{};
  if (size_t colon = t.find(':'); colon != std::string_view::npos) {
    Slice s;
    std::string_view a = t.substr(0, colon), b = t.substr(colon + 1);
    if (b.find(':') != std::string_view::npos) return Fail(fmt::format("slice steps are not supported in path {}", whole));
    auto blank = [](std::string_view v) { return v.find_first_not_of(' ') == std::string_view::npos; };
    if (!blank(a)) {
      auto v = ParseInt(a, whole);
      if (!v) return Fail(v.error());
      s.from = *v;
    }
    if (!blank(b)) {
      auto v = ParseInt(b, whole);
      if (!v) return Fail(v.error());
      s.to = *v;
    }
    return s;
  }
  Indexes list;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(',', start);
    auto v = ParseInt(t.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start), whole);
    if (!v) return Fail(v.error());
    list.list.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return list;
}

// Finds the ")]" closing a filter, skipping quoted text.
size_t FindFilterEnd(std::string_view s, size_t from) {
  char quote = 0;
  for (size_t i = from; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ')' && i + 1 < s.size() && s[i + 1] == ']') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<size_t> Normalise(long long index, size_t size) {
  long long n = static_cast<long long>(size);
  if (index < 0) index += n;
  if (index < 0 || index >= n) return std::nullopt;
  return static_cast<size_t>(index);
}

const json* Walk(const json& start, const std::vector<SubStep>& steps) {
  const json* node = &start;
  for (const SubStep& s : steps) {
    if (s.isIndex) {
      if (!node->is_array()) return nullptr;
      auto i = Normalise(s.index, node->size());
      if (!i) return nullptr;
      node = &(*node)[*i];
    } else {
      if (!node->is_object()) return nullptr;
      auto it = node->find(s.name);
      if (it == node->end()) return nullptr;
      node = &*it;
    }
  }
  return node;
}

// The document a lookup runs over: a plain value, or layers that are only
// merged when a path needs the whole.
class RootAccess {
 public:
  explicit RootAccess(const json& whole) : whole_(&whole) {}
  explicit RootAccess(const Root& layered) : layered_(&layered) {}

  bool Layered() const { return layered_ != nullptr; }
  const json* Member(std::string_view name) const { return layered_->Member(name); }
  const json& Whole() const {
    if (whole_) return *whole_;
    if (!built_) built_ = layered_->Whole();
    return *built_;
  }

 private:
  const json* whole_ = nullptr;
  const Root* layered_ = nullptr;
  mutable std::optional<json> built_;
};

const json* WalkRoot(const RootAccess& root, const std::vector<SubStep>& steps) {
  if (root.Layered() && !steps.empty() && !steps.front().isIndex) {
    const json* first = root.Member(steps.front().name);
    if (!first) return nullptr;
    return Walk(*first, std::vector<SubStep>(steps.begin() + 1, steps.end()));
  }
  return Walk(root.Whole(), steps);
}

const json* Resolve(const Operand& o, const json& element, const RootAccess& root) {
  switch (o.kind) {
    case Operand::Kind::Current: return Walk(element, o.steps);
    case Operand::Kind::Root: return WalkRoot(root, o.steps);
    case Operand::Kind::Literal: return &o.literal;
  }
  return nullptr;
}

bool Matches(const Filter& f, const json& element, const RootAccess& root) {
  const json* l = Resolve(f.left, element, root);
  if (!l) return false;
  if (f.op == Op::Exists) return true;
  const json* r = Resolve(f.right, element, root);
  if (!r) return false;
  if (f.op == Op::Eq) {
    if (l->is_number() && r->is_number()) return l->get<double>() == r->get<double>();
    return *l == *r;
  }
  int cmp;
  if (l->is_number() && r->is_number()) {
    double a = l->get<double>(), b = r->get<double>();
    if (a != a || b != b) return false;
    cmp = a < b ? -1 : (a > b ? 1 : 0);
  } else if (l->is_string() && r->is_string()) {
    int c = l->get_ref<const std::string&>().compare(r->get_ref<const std::string&>());
    cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    return false;
  }
  switch (f.op) {
    case Op::Lt: return cmp < 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    case Op::Gt: return cmp > 0;
    default: return false;
  }
}

const char* KindName(const json& v) {
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  if (v.is_string()) return "string";
  if (v.is_boolean()) return "boolean";
  if (v.is_null()) return "null";
  return "number";
}

}  // namespace

struct Path::Impl {
  std::string text;
  std::vector<Segment> segments;
};

namespace {
Result<nlohmann::json> LookupWith(const Path::Impl& impl, const RootAccess& root);
}

Result<Path> Path::Parse(std::string_view text) {
  auto impl = std::make_shared<Impl>();
  impl->text = std::string(text);
  if (text.empty() || text[0] != '$') return Fail(fmt::format("path {} must begin with $", text));
  size_t pos = 1;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '.') {
      ++pos;
      if (pos < text.size() && text[pos] == '.')
        return Fail(fmt::format("recursive descent is not supported in path {}", text));
      size_t start = pos;
      while (pos < text.size() && !IsNameEnd(text[pos])) ++pos;
      if (pos == start) return Fail(fmt::format("empty member name in path {}", text));
      impl->segments.push_back(Member{std::string(text.substr(start, pos - start))});
    } else if (c == '[') {
      if (text.substr(pos, 3) == "[?(") {
        size_t end = FindFilterEnd(text, pos + 3);
        if (end == std::string_view::npos) return Fail(fmt::format("unterminated filter in path {}", text));
        auto f = FilterParser(text.substr(pos + 3, end - pos - 3), text).Parse();
        if (!f) return Fail(f.error());
        impl->segments.push_back(std::move(*f));
        pos = end + 2;
      } else {
        size_t close = text.find(']', pos);
        if (close == std::string_view::npos) return Fail(fmt::format("missing ] in path {}", text));
        auto seg = ParseBracket(text.substr(pos + 1, close - pos - 1), text);
        if (!seg) return Fail(seg.error());
        impl->segments.push_back(std::move(*seg));
        pos = close + 1;
      }
    } else {
      return Fail(fmt::format("unexpected character '{}' at offset {} in path {}", c, pos, text));
    }
  }
  Path p;
  p.impl_ = std::move(impl);
  return p;
}

Result<nlohmann::json> Path::Lookup(const json& root) const { return LookupWith(*impl_, RootAccess(root)); }

Result<nlohmann::json> Path::Lookup(const Root& root) const { return LookupWith(*impl_, RootAccess(root)); }

namespace {

Result<nlohmann::json> LookupWith(const Path::Impl& impl, const RootAccess& root) {
  std::vector<const json*> nodes;
  size_t first = 0;
  if (root.Layered() && !impl.segments.empty() && std::holds_alternative<Member>(impl.segments.front())) {
    const std::string& name = std::get<Member>(impl.segments.front()).name;
    const json* member = root.Member(name);
    if (!member) return Fail(fmt::format("key error: {} not found in object", name));
    nodes.push_back(member);
    first = 1;
  } else {
    nodes.push_back(&root.Whole());
  }
  bool fanned = false;
  std::vector<const json*> next;
  for (size_t si = first; si < impl.segments.size(); ++si) {
    const Segment& seg = impl.segments[si];
    next.clear();
    if (auto* m = std::get_if<Member>(&seg)) {
      for (const json* n : nodes) {
        if (n->is_object()) {
          if (auto it = n->find(m->name); it != n->end()) {
            next.push_back(&*it);
            continue;
          }
          if (!fanned) return Fail(fmt::format("key error: {} not found in object", m->name));
        } else if (!fanned) {
          return Fail(fmt::format("key error: {} cannot be read from a {}", m->name, KindName(*n)));
        }
      }
    } else if (auto* ix = std::get_if<Indexes>(&seg)) {
      bool wasFanned = fanned;
      for (const json* n : nodes) {
        if (!n->is_array()) {
          if (!wasFanned) return Fail(fmt::format("index error: a {} has no elements", KindName(*n)));
          continue;
        }
        for (long long i : ix->list) {
          auto at = Normalise(i, n->size());
          if (!at) {
            if (!wasFanned) return Fail(fmt::format("index out of range: len: {}, idx: {}", n->size(), i));
            continue;
          }
          next.push_back(&(*n)[*at]);
        }
      }
      if (ix->list.size() > 1) fanned = true;
    } else if (auto* sl = std::get_if<Slice>(&seg)) {
      for (const json* n : nodes) {
        if (!n->is_array()) {
          if (!fanned) return Fail(fmt::format("index error: a {} cannot be sliced", KindName(*n)));
          continue;
        }
        long long len = static_cast<long long>(n->size());
        if (len == 0) continue;
        long long from = sl->from.value_or(0), to = sl->to.value_or(len - 1);
        if (from < 0) from += len;
        if (to < 0) to += len;
        if (from < 0) from = 0;
        if (to >= len) to = len - 1;
        for (long long i = from; i <= to; ++i) next.push_back(&(*n)[static_cast<size_t>(i)]);
      }
      fanned = true;
    } else if (std::holds_alternative<Wildcard>(seg)) {
      for (const json* n : nodes) {
        if (n->is_array() || n->is_object()) {
          for (const json& e : *n) next.push_back(&e);
        } else if (!fanned) {
          return Fail(fmt::format("wildcard error: a {} has no elements", KindName(*n)));
        }
      }
      fanned = true;
    } else if (auto* f = std::get_if<Filter>(&seg)) {
      for (const json* n : nodes) {
        if (n->is_array() || n->is_object()) {
          for (const json& e : *n)
            if (Matches(*f, e, root)) next.push_back(&e);
        } else if (!fanned) {
          return Fail(fmt::format("filter error: a {} cannot be filtered", KindName(*n)));
        }
      }
      fanned = true;
    }
    nodes.swap(next);
  }
  if (!fanned) return *nodes.front();
  json out = json::array();
  for (const json* n : nodes) out.push_back(*n);
  return out;
}

}  // namespace

Result<nlohmann::json> Lookup(const nlohmann::json& root, std::string_view path) {
  auto p = Path::Parse(path);
  if (!p) return Fail(p.error());
  return p->Lookup(root);
}

}  // namespace base::jsonpath
