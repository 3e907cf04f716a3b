// One resolution over a context's document: the layered document a call
// reads, the JSONPath lookup with extensions, and the placeholder walk with
// its per-call cache. Internal to the package; used under the owner's lock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/jsonpath/jsonpath.h"
#include "base/result/result.h"
#include "vytrig/vytContext/context.h"

namespace vytrig::vytContext::detail {

// Members are shared pointers so a call can read a member without copying
// it and a write can change one member in place when nobody else holds it.
using Members = std::map<std::string, std::shared_ptr<nlohmann::json>, std::less<>>;
using Extensions = std::map<std::string, std::shared_ptr<ContextExtension>, std::less<>>;

// The document one call reads: extra definitions over a view's own members
// over the stored members; extensions of the view first.
class Working : public base::jsonpath::Root {
 public:
  const Definitions* extra = nullptr;
  const Members* own = nullptr;     // a run view's members, or null
  const Members* shared = nullptr;
  const Extensions* ownExtensions = nullptr;
  const Extensions* sharedExtensions = nullptr;

  const nlohmann::json* Member(std::string_view name) const override;
  nlohmann::json Whole() const override;
  bool Empty() const;
  // The extension whose prefix and a dot begin path, and the rest after them.
  ContextExtension* ExtensionFor(std::string_view path, std::string_view* rest) const;
};

// "device.id" -> "$.device.id", ".a"/"[0]" -> "$.a"/"$[0]", "$..." unchanged.
std::string NormaliseJsonPath(std::string_view path);

// The raw value at path: an extension's answer, or the JSONPath engine's.
// Without errIfMissing an engine failure answers empty text.
base::Result<nlohmann::json> JsonLookup(const Working& w, std::string_view path, bool errIfMissing);

class Finder {
 public:
  Finder(const Working& w, bool errIfMissing) : w_(w), errIfMissing_(errIfMissing) {}

  base::Result<nlohmann::json> Find(const std::string& path, int depth = 0);
  base::Result<nlohmann::json> RecurseString(const std::string& text, int depth = 0);

  struct CacheEntry {
    bool resolved = false;
    nlohmann::json value;
    std::size_t weight = 0;  // what the value cost to produce, in bytes
  };
  const std::unordered_map<std::string, CacheEntry>& Cache() const { return cache_; }

  // Nesting of values and placeholder hops a call follows before giving up,
  // so that outside data cannot exhaust the stack.
  static constexpr int kMaxDepth = 512;
  // Bytes of text and values one call may produce: placeholders that refer
  // to one another twice over double the result at every level.
  static constexpr std::size_t kMaxProducedBytes = 32u << 20;

 private:
  base::Result<nlohmann::json> Recurse(const nlohmann::json& value, int depth);
  base::Status Produce(std::size_t bytes);

  std::size_t produced_ = 0;
  const Working& w_;
  bool errIfMissing_;
  std::unordered_map<std::string, CacheEntry> cache_;
};

}  // namespace vytrig::vytContext::detail
