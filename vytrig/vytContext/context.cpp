#include "vytrig/vytContext/context.h"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/boolexpr/value.h"
#include "base/jsonsetter/jsonsetter.h"
#include "base/sync/mutex.h"
#include "vytrig/vytContext/finder.h"

namespace vytrig::vytContext {
namespace {

using detail::Extensions;
using detail::Finder;
using detail::Members;
using detail::Working;
using nlohmann::json;

const RE2& SetterPathPattern() {
  static const RE2 re(R"(^[^\s\.\$]+(?:\.[^\s\.]+)*$)");
  return re;
}

constexpr std::array<std::string_view, 6> kRunKeys = {"device", "resource", "devicePool", "userData", "testData",
                                                       "config"};

// Refuses a value that would nest deeper than the resolver walks. Checked
// without recursion and before any copy, since copying a JSON value recurses
// and the value may come from outside.
base::Status CheckDepth(const json& value, size_t pathDepth) {
  std::vector<std::pair<const json*, size_t>> stack{{&value, pathDepth}};
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    if (depth > static_cast<size_t>(Finder::kMaxDepth))
      return base::Fail(fmt::format("the value would nest deeper than {} levels", Finder::kMaxDepth));
    if (v->is_structured())
      for (const auto& child : *v) stack.emplace_back(&child, depth + 1);
  }
  return {};
}

// Brings a value into the form a JSON round trip gives it (numbers as
// doubles) and refuses what JSON cannot carry.
base::Status Normalise(json& value) {
  std::vector<json*> stack{&value};
  while (!stack.empty()) {
    json* v = stack.back();
    stack.pop_back();
    switch (v->type()) {
      case json::value_t::number_integer: *v = static_cast<double>(v->get<int64_t>()); break;
      case json::value_t::number_unsigned: *v = static_cast<double>(v->get<uint64_t>()); break;
      case json::value_t::number_float:
        if (!std::isfinite(v->get<double>()))
          return base::Fail(fmt::format("unsupported value {}", base::boolexpr::NumberText(v->get<double>())));
        break;
      case json::value_t::object:
      case json::value_t::array:
        for (auto& child : *v) stack.push_back(&child);
        break;
      case json::value_t::binary:
      case json::value_t::discarded: return base::Fail("unsupported value of no JSON kind");
      default: break;
    }
  }
  return {};
}

// PutValue's work on one document. The setter runs on the one member the
// path starts with, moved into a small wrapper, so a put costs the size of
// the path and value rather than of the whole document.
base::Status PutInto(Members& data, std::string_view path, const json& value) {
  auto segments = base::jsonsetter::ParsePath(path);
  if (!segments) return base::Fail(fmt::format("couldn't set value of {}", path), segments.error());
  if (auto st = CheckDepth(value, segments->size()); !st)
    return base::Fail(fmt::format("couldn't set value of {}", path), st.error());
  json normalised = value;
  if (auto st = Normalise(normalised); !st)
    return base::Fail(fmt::format("couldn't set value of {}", path), st.error());
  const base::jsonsetter::Segment& first = segments->front();
  bool positional = !first.forcedKey && !first.text.empty() &&
                    (first.text == "-1" || first.text.find_first_not_of("0123456789") == std::string::npos);
  if (data.empty() && positional) {
    // An empty document is empty JSON text, which such a path turns into an
    // array: that no longer loads as the context's object.
    return base::Fail("couldn't load context after putting value",
                      base::Error("the document would become an array, not an object"));
  }
  json wrapper = json::object();
  auto it = data.find(first.text);
  bool existed = it != data.end();
  if (existed) {
    // Readers of this member copy it under their own lock, so a member held
    // elsewhere is copied before it changes.
    wrapper[first.text] = it->second.use_count() == 1 ? std::move(*it->second) : json(*it->second);
  }
  auto st = base::jsonsetter::Set(wrapper, path, std::move(normalised));
  if (!st) {
    if (existed && it->second.use_count() == 1) *it->second = std::move(wrapper[first.text]);
    return base::Fail(fmt::format("couldn't set value of {}", path), st.error());
  }
  if (existed && it->second.use_count() == 1) *it->second = std::move(wrapper[first.text]);
  else data[first.text] = std::make_shared<json>(std::move(wrapper[first.text]));
  return {};
}

base::Status CheckSetterPath(std::string_view path) {
  if (!RE2::FullMatch(re2::StringPiece(path.data(), path.size()), SetterPathPattern()))
    return base::Fail(fmt::format("invalid SJSON Path {}", path));
  return {};
}

std::pair<GetValueResult, base::Status> RunGetValue(const Working& w, std::string_view path) {
  if (w.extra) {
    for (const auto& [name, value] : *w.extra) {
      if (auto st = CheckDepth(value, 1); !st)
        return {GetValueResult{},
                base::Fail(fmt::format("couldn't get value of {}: extra definition {}", path, name), st.error())};
    }
  }
  Finder finder(w, true);
  auto found = finder.Find(std::string(path));
  GetValueResult result;
  for (const auto& [p, entry] : finder.Cache()) {
    result.EncounteredJsonPaths.push_back(p);
    if (!entry.resolved) result.UnresolvedJsonPaths.push_back(p);
  }
  if (!found) return {std::move(result), base::Fail(fmt::format("couldn't get value of {}", path), found.error())};
  result.Value = std::move(*found);
  return {std::move(result), {}};
}

std::optional<json> RunPeek(const Working& w, std::string_view path) {
  if (path.empty()) return std::nullopt;
  auto v = detail::JsonLookup(w, path, true);
  if (!v) return std::nullopt;
  return std::move(*v);
}

base::Result<std::string> RunResolve(const Working& w, std::string_view text) {
  Finder finder(w, false);
  auto r = finder.RecurseString(std::string(text));
  if (!r) return std::unexpected(r.error());
  return ConvertToString(*r);
}

base::Status AddExtension(Extensions& exts, std::shared_ptr<ContextExtension> ext) {
  if (!ext) return base::Fail("cannot register a missing extension");
  std::string prefix = ext->Prefix();
  if (exts.contains(prefix)) return base::Fail(fmt::format("extension by prefix {} already registered", prefix));
  exts.emplace(std::move(prefix), std::move(ext));
  return {};
}

Members DeepCopy(const Members& from) {
  Members out;
  for (const auto& [k, v] : from) out.emplace(k, std::make_shared<json>(*v));
  return out;
}

class RunView;

// The one implementation of Context; members are replaced or changed only
// under the writer lock.
class ContextImpl : public Context {
 public:
  ContextImpl() = default;
  ContextImpl(Members data, Extensions exts) : data_(std::move(data)), extensions_(std::move(exts)) {}

  std::shared_ptr<Context> Clone() const override {
    base::sync::ReaderLock lock(mu_);
    return std::make_shared<ContextImpl>(DeepCopy(data_), extensions_);
  }

  std::pair<GetValueResult, base::Status> GetValue(std::string_view path, const Definitions& extra) const override {
    base::sync::ReaderLock lock(mu_);
    return RunGetValue(Reading(&extra), path);
  }

  std::optional<json> PeekValue(std::string_view path) const override {
    base::sync::ReaderLock lock(mu_);
    return RunPeek(Reading(nullptr), path);
  }

  base::Status PutValue(std::string_view path, const json& value) override {
    base::sync::WriterLock lock(mu_);
    if (auto st = CheckSetterPath(path); !st) return st;
    return PutInto(data_, path, value);
  }

  base::Status RegisterExtension(std::shared_ptr<ContextExtension> extension) override {
    base::sync::WriterLock lock(mu_);
    return AddExtension(extensions_, std::move(extension));
  }

  base::Result<std::string> ResolvePlaceholders(std::string_view text) const override {
    base::sync::ReaderLock lock(mu_);
    return RunResolve(Reading(nullptr), text);
  }

 private:
  friend class RunView;

  Working Reading(const Definitions* extra) const REQUIRES_SHARED(mu_) {
    Working w;
    w.extra = extra;
    w.shared = &data_;
    w.sharedExtensions = &extensions_;
    return w;
  }

  mutable base::sync::SharedMutex mu_;
  Members data_ GUARDED_BY(mu_);
  Extensions extensions_ GUARDED_BY(mu_);
};

// A test run's window on a shared context. Reads take mu_ and then the
// shared context's reader lock, writes take only the lock of the document
// they change.
class RunView : public Context {
 public:
  explicit RunView(std::shared_ptr<ContextImpl> shared) : shared_(std::move(shared)) {}

  const std::shared_ptr<ContextImpl>& Shared() const { return shared_; }

  std::shared_ptr<Context> Clone() const override {
    base::sync::ReaderLock lock(mu_);
    base::sync::ReaderLock sharedLock(shared_->mu_);
    Members merged = DeepCopy(shared_->data_);
    for (const auto& [k, v] : own_) merged[k] = std::make_shared<json>(*v);
    Extensions exts = ownExtensions_;
    for (const auto& [p, e] : shared_->extensions_) exts.emplace(p, e);
    return std::make_shared<ContextImpl>(std::move(merged), std::move(exts));
  }

  std::pair<GetValueResult, base::Status> GetValue(std::string_view path, const Definitions& extra) const override {
    base::sync::ReaderLock lock(mu_);
    base::sync::ReaderLock sharedLock(shared_->mu_);
    return RunGetValue(Reading(&extra), path);
  }

  std::optional<json> PeekValue(std::string_view path) const override {
    base::sync::ReaderLock lock(mu_);
    base::sync::ReaderLock sharedLock(shared_->mu_);
    return RunPeek(Reading(nullptr), path);
  }

  base::Status PutValue(std::string_view path, const json& value) override {
    if (auto st = CheckSetterPath(path); !st) return st;
    auto segments = base::jsonsetter::ParsePath(path);
    bool runKey = false;
    if (segments)
      for (std::string_view key : kRunKeys) runKey = runKey || segments->front().text == key;
    if (!runKey) return shared_->PutValue(path, value);
    base::sync::WriterLock lock(mu_);
    return PutInto(own_, path, value);
  }

  base::Status RegisterExtension(std::shared_ptr<ContextExtension> extension) override {
    base::sync::WriterLock lock(mu_);
    return AddExtension(ownExtensions_, std::move(extension));
  }

  base::Result<std::string> ResolvePlaceholders(std::string_view text) const override {
    base::sync::ReaderLock lock(mu_);
    base::sync::ReaderLock sharedLock(shared_->mu_);
    return RunResolve(Reading(nullptr), text);
  }

 private:
  Working Reading(const Definitions* extra) const REQUIRES_SHARED(mu_, shared_->mu_) {
    Working w;
    w.extra = extra;
    w.own = &own_;
    w.shared = &shared_->data_;
    w.ownExtensions = &ownExtensions_;
    w.sharedExtensions = &shared_->extensions_;
    return w;
  }

  const std::shared_ptr<ContextImpl> shared_;
  mutable base::sync::SharedMutex mu_;
  Members own_ GUARDED_BY(mu_);
  Extensions ownExtensions_ GUARDED_BY(mu_);
};

}  // namespace

std::shared_ptr<Context> NewContext() { return std::make_shared<ContextImpl>(); }

std::shared_ptr<Context> NewRunView(std::shared_ptr<Context> shared) {
  auto impl = std::dynamic_pointer_cast<ContextImpl>(shared);
  // A view of a view is a new view of the same shared context.
  if (auto view = std::dynamic_pointer_cast<RunView>(shared)) impl = view->Shared();
  if (!impl) impl = std::make_shared<ContextImpl>();
  return std::make_shared<RunView>(std::move(impl));
}

base::Result<std::string> ConvertToString(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return value.get<std::string>();
    case json::value_t::boolean: return std::string(value.get<bool>() ? "true" : "false");
    case json::value_t::number_float:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return base::boolexpr::NumberText(value.get<double>());
    case json::value_t::null: return base::Fail("can't coerce null to a string");
    case json::value_t::object: return base::Fail("can't coerce object to a string");
    case json::value_t::array: return base::Fail("can't coerce array to a string");
    default: return base::Fail(fmt::format("can't coerce kind{} to a string", static_cast<int>(value.type())));
  }
}

std::string ConvertSliceToString(const json& list, std::string_view sep) {
  if (!list.is_array()) return "";
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += sep;
    auto text = ConvertToString(list[i]);
    out += text ? *text : list[i].dump();
  }
  return out;
}

}  // namespace vytrig::vytContext
