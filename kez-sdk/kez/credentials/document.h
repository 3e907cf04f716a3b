// JSON documents answered by credential sources (a credential command, a
// credentials endpoint, the instance-metadata service), decoded so that no
// error text ever quotes the input: a malformed document says where it
// breaks, never what it holds. Stateless; safe from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/jsonio/json_reader.h"
#include "base/result/result.h"
#include "kez-sdk/kez/platform/clock.h"

namespace kez::credentials {

enum class DocumentExtent {
  Whole,       // the text is one JSON value, white space around it allowed
  FirstValue,  // the first JSON value of the text; what follows is ignored
};

// An object, or null for the literal null; any other value fails.
base::Result<nlohmann::json> ParseDocument(std::string_view text, DocumentExtent extent);

// Parses the text and hands the object to `read` (not called for null);
// the first failure of either is the result.
base::Status DecodeObject(std::string_view text, DocumentExtent extent,
                          const std::function<void(base::jsonio::Reader& r, const nlohmann::json& obj)>& read);

// obj[name] (matched as base::jsonio matches keys) read as an RFC 3339 time;
// absent or null leaves `out` unchanged.
void ReadTime(base::jsonio::Reader& r, const nlohmann::json& obj, const std::string& name,
              std::optional<platform::WallTime>& out);

}  // namespace kez::credentials
