// Checks of documents against JSON schemas (draft 4) with the texts the
// runner prints: one "- <path>: <description>" line per violation under a
// fixed heading. Compiled schemas are cached by their bytes, so checking many
// files against one embedded schema compiles it once. Safe from any thread.
#pragma once

#include <yaml-cpp/yaml.h>

#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/jsonValidation/error.h"

namespace vytrig::jsonValidation {

// Code 1 when the schema or the document cannot be loaded, code 2 with the
// violations otherwise. Callers run ValidateJsonSyntax on the document first.
std::expected<void, Error> ValidateJsonAgainstSchema(std::string_view document, std::string_view schema);

// The same for a value already in memory. A failed check comes back as the
// Error's text ("<code> - <message>").
base::Status ValidateInterfaceAgainstSchema(const nlohmann::json& value, std::string_view schema);

// A value read from YAML: its JSON form is checked. Every mapping key must be
// a text; any other key fails with "non-string map key types are not allowed".
base::Status ValidateInterfaceAgainstSchema(const YAML::Node& value, std::string_view schema);

// The JSON form of a YAML value (plain scalars resolved to null, booleans and
// numbers as YAML 1.2 does), or the key error above.
base::Result<nlohmann::json> YamlToJson(const YAML::Node& value);

}  // namespace vytrig::jsonValidation
