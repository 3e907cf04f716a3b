// The JSON form of the suite records: keys in field order, fields without a
// key of their own under their field names, bytes as base64, empty lists as
// null. Reading matches keys without regard to case, ignores unknown keys,
// leaves fields whose key is absent as they were (null empties a list or the
// credentials) and refuses values that do not fit (a fraction where an
// integer belongs). A record written and read back is complete, which is how
// deep copies are made. Stateless.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/suite/types/records.h"

namespace vytrig::suite::types {

nlohmann::ordered_json ToJson(const Suite& s);
nlohmann::ordered_json ToJson(const TestGroup& g);
nlohmann::ordered_json ToJson(const TestCase& t);
nlohmann::ordered_json ToJson(const TestData& d);

// Fill `into` from a parsed value; on failure `into` may be partly filled.
base::Status FromJson(const nlohmann::json& v, Suite& into);
base::Status FromJson(const nlohmann::json& v, TestGroup& into);
base::Status FromJson(const nlohmann::json& v, TestCase& into);
base::Status FromJson(const nlohmann::json& v, TestData& into);

// Parse `bytes` and fill `into`.
template <typename T>
base::Status ReadJson(std::string_view bytes, T& into) {
  nlohmann::json v = nlohmann::json::parse(bytes, nullptr, false);
  if (v.is_discarded()) return base::Fail("invalid JSON");
  return FromJson(v, into);
}

// A copy that shares nothing with `s` (through the JSON form).
base::Result<Suite> DeepCopy(const Suite& s);

}  // namespace vytrig::suite::types
