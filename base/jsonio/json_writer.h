// Writes JSON documents in the exact styles the system prints: compact or
// indented (any indent text, optional line prefix), keys in document order
// or sorted, and "<", ">", "&" escaped as \u003c, \u003e, \u0026 by default.
// Numbers use the shortest text that reads back to the same value; bytes of
// a text that are not UTF-8 are written as \ufffd. Stateless; safe from any
// thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace base::jsonio {

struct WriteOptions {
  std::string Indent;        // empty: compact
  std::string Prefix;        // written at the start of every line but the first
  bool EscapeHtml = true;    // <, >, & as \u003c, \u003e, \u0026
  bool SortKeys = false;
  bool TrailingNewline = false;
};

std::string Write(const nlohmann::ordered_json& doc, const WriteOptions& options = {});
std::string Write(const nlohmann::json& doc, const WriteOptions& options = {});

// Shorthands for the common styles.
inline std::string Compact(const nlohmann::ordered_json& doc) { return Write(doc); }
std::string Indented(const nlohmann::ordered_json& doc, const std::string& indent, bool trailingNewline = false);

// The text of a JSON string literal, quotes included.
std::string Quote(const std::string& text, bool escapeHtml = true);

}  // namespace base::jsonio
