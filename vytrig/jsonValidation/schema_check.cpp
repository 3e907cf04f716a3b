#include "vytrig/jsonValidation/schema_check.h"

#include <fmt/format.h>

#include <unordered_map>
#include <memory>
#include <mutex>
#include <string>

#include "vytrig/jsonValidation/draft4.h"
#include "vytrig/jsonValidation/messages.h"

namespace vytrig::jsonValidation {
namespace {

constexpr size_t kCacheEntries = 32;

// Compiled schemas by their text. Bounded: user-data schemas of many suites
// must not grow it without end; when full it starts over.
base::Result<std::shared_ptr<const Schema>> CompiledSchema(std::string_view text) {
  static std::mutex mu;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static std::unordered_map<std::string, std::shared_ptr<const Schema>, Hash, std::equal_to<>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(text); it != cache.end()) return it->second;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return base::Fail("the schema is not valid JSON");
  auto schema = Schema::Compile(doc);
  if (!schema) return base::Fail(schema.error());
  auto shared = std::make_shared<const Schema>(std::move(*schema));
  std::lock_guard<std::mutex> lock(mu);
  if (cache.size() >= kCacheEntries) cache.clear();
  cache.emplace(std::string(text), shared);
  return shared;
}

std::expected<void, Error> Check(const nlohmann::json& document, std::string_view schemaText) {
  auto schema = CompiledSchema(schemaText);
  if (!schema) return std::unexpected(Error{kLoadFailed, schema.error().What()});
  auto violations = (*schema)->Validate(document, CustomSchemaErrorMessagesLocale());
  if (!violations) return std::unexpected(Error{kLoadFailed, violations.error().What()});
  if (violations->empty()) return {};
  std::string message = "The document is not compatible with schema. \n see errors : \n";
  for (const auto& v : *violations) message += "- " + v + "\n";
  return std::unexpected(Error{kSchemaViolation, std::move(message)});
}

}  // namespace

std::expected<void, Error> ValidateJsonAgainstSchema(std::string_view document, std::string_view schema) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(document);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error{kLoadFailed, e.what()});
  }
  return Check(doc, schema);
}

base::Status ValidateInterfaceAgainstSchema(const nlohmann::json& value, std::string_view schema) {
  auto r = Check(value, schema);
  if (!r) return base::Fail(r.error().AsError());
  return {};
}

base::Status ValidateInterfaceAgainstSchema(const YAML::Node& value, std::string_view schema) {
  auto doc = YamlToJson(value);
  if (!doc) return base::Fail(doc.error());
  return ValidateInterfaceAgainstSchema(*doc, schema);
}

}  // namespace vytrig::jsonValidation
