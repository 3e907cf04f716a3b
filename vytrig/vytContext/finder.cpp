#include "vytrig/vytContext/finder.h"

#include <fmt/format.h>
#include <re2/re2.h>

namespace vytrig::vytContext::detail {
namespace {

using nlohmann::json;

const RE2& InterpolateRegexp() {
  static const RE2 re("{{(.*?)}}");
  return re;
}

const RE2& TranscludeRegexp() {
  static const RE2 re("^!!(.*?)$");
  return re;
}

const RE2& KeyNameRegexp() {
  static const RE2 re("[^.[$]");
  return re;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

// Marks an error already reading "couldn't resolve placeholders: ...", so
// an enclosing lookup does not say it twice.
constexpr base::ErrorCode kUnresolved{"unresolved placeholders"};

std::unexpected<base::Error> TooLarge() {
  return base::Fail(fmt::format("the resolved value is larger than {} bytes", Finder::kMaxProducedBytes));
}

std::unexpected<base::Error> TooDeep() {
  return base::Fail(fmt::format("values and placeholders nest deeper than {} levels", Finder::kMaxDepth));
}

}  // namespace

const json* Working::Member(std::string_view name) const {
  if (extra)
    if (auto it = extra->find(name); it != extra->end()) return &it->second;
  if (own)
    if (auto it = own->find(name); it != own->end()) return it->second.get();
  if (shared)
    if (auto it = shared->find(name); it != shared->end()) return it->second.get();
  return nullptr;
}

json Working::Whole() const {
  json out = json::object();
  if (shared)
    for (const auto& [k, v] : *shared) out[k] = *v;
  if (own)
    for (const auto& [k, v] : *own) out[k] = *v;
  if (extra)
    for (const auto& [k, v] : *extra) out[k] = v;
  return out;
}

bool Working::Empty() const {
  auto none = [](const auto* m) { return !m || m->empty(); };
  return none(extra) && none(own) && none(shared) && none(ownExtensions) && none(sharedExtensions);
}

ContextExtension* Working::ExtensionFor(std::string_view path, std::string_view* rest) const {
  for (const Extensions* exts : {ownExtensions, sharedExtensions}) {
    if (!exts) continue;
    for (const auto& [prefix, ext] : *exts) {
      if (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix && path[prefix.size()] == '.') {
        *rest = path.substr(prefix.size() + 1);
        return ext.get();
      }
    }
  }
  return nullptr;
}

std::string NormaliseJsonPath(std::string_view path) {
  if (path.empty()) return std::string(path);
  if (RE2::PartialMatch(re2::StringPiece(path.data(), 1), KeyNameRegexp())) return "$." + std::string(path);
  if (path[0] == '$') return std::string(path);
  return "$" + std::string(path);
}

base::Result<json> JsonLookup(const Working& w, std::string_view path, bool errIfMissing) {
  std::string_view rest;
  if (ContextExtension* ext = w.ExtensionFor(path, &rest)) return ext->Lookup(rest);
  auto parsed = base::jsonpath::Path::Parse(NormaliseJsonPath(path));
  base::Result<json> found = parsed ? parsed->Lookup(w) : base::Result<json>(std::unexpected(parsed.error()));
  if (!found && !errIfMissing) return json("");
  return found;
}

base::Status Finder::Produce(std::size_t bytes) {
  produced_ += bytes;
  if (produced_ > kMaxProducedBytes) return TooLarge();
  return {};
}

base::Result<json> Finder::Find(const std::string& path, int depth) {
  if (auto it = cache_.find(path); it != cache_.end()) {
    if (it->second.resolved) {
      // Each use is a copy of its own.
      if (auto p = Produce(it->second.weight); !p) return std::unexpected(p.error());
      return it->second.value;
    }
    return base::Fail("detected circular reference to " + path);
  }
  cache_[path] = CacheEntry{};
  if (w_.Empty()) return base::Fail("there is no data in the context to get");
  if (path.empty()) return base::Fail("the json path to get cannot be an empty string");
  if (depth > kMaxDepth) return TooDeep();
  auto raw = JsonLookup(w_, path, errIfMissing_);
  if (!raw) return base::Fail("couldn't do a json lookup", raw.error());
  const std::size_t before = produced_;
  auto walked = Recurse(*raw, depth + 1);
  if (!walked) {
    if (walked.error().Code() == &kUnresolved) return walked;
    return base::Fail(kUnresolved, "couldn't resolve placeholders", walked.error());
  }
  CacheEntry& entry = cache_[path];
  entry.resolved = true;
  entry.value = *walked;
  entry.weight = produced_ - before;
  return walked;
}

base::Result<json> Finder::Recurse(const json& value, int depth) {
  if (depth > kMaxDepth) return TooDeep();
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [k, v] : value.items()) {
      if (auto p = Produce(k.size()); !p) return std::unexpected(p.error());
      auto r = Recurse(v, depth + 1);
      if (!r) return base::Fail("value of key " + k, r.error());
      out[k] = std::move(*r);
    }
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (size_t i = 0; i < value.size(); ++i) {
      auto r = Recurse(value[i], depth + 1);
      if (!r) return base::Fail(fmt::format("item {}", i), r.error());
      out.push_back(std::move(*r));
    }
    return out;
  }
  if (value.is_string()) return RecurseString(value.get_ref<const std::string&>(), depth);
  if (auto p = Produce(sizeof(double)); !p) return std::unexpected(p.error());
  return value;
}

base::Result<json> Finder::RecurseString(const std::string& text, int depth) {
  if (depth > kMaxDepth) return TooDeep();
  // Cheap test first: most texts hold no placeholder.
  if (text.find("{{") == std::string::npos && !text.starts_with("!!")) {
    if (auto p = Produce(text.size()); !p) return std::unexpected(p.error());
    return json(text);
  }
  std::string path;
  if (RE2::PartialMatch(text, TranscludeRegexp(), &path)) return Find(path, depth + 1);
  std::string current = text;
  // Matches are taken from the original text in order; each replaces every
  // occurrence of its whole placeholder in the text as substituted so far.
  re2::StringPiece groups[2];
  size_t pos = 0;
  while (pos <= text.size() &&
         InterpolateRegexp().Match(re2::StringPiece(text), pos, text.size(), RE2::UNANCHORED, groups, 2)) {
    std::string placeholder(groups[0].data(), groups[0].size());
    std::string inside(groups[1].data(), groups[1].size());
    pos = static_cast<size_t>(groups[0].data() - text.data()) + groups[0].size();
    auto value = Find(inside, depth + 1);
    if (!value) return std::unexpected(value.error());
    auto asText = ConvertToString(*value);
    if (!asText) return std::unexpected(asText.error());
    std::size_t uses = 0;
    for (size_t at = current.find(placeholder); at != std::string::npos; at = current.find(placeholder, at + 1)) ++uses;
    if (asText->size() > placeholder.size()) {
      std::size_t grown = current.size() + uses * (asText->size() - placeholder.size());
      if (grown > kMaxProducedBytes) return TooLarge();
    }
    ReplaceAll(current, placeholder, *asText);
  }
  if (auto p = Produce(current.size()); !p) return std::unexpected(p.error());
  return json(std::move(current));
}

}  // namespace vytrig::vytContext::detail
