// Reader of the shared configuration and credentials files: INI text into
// named sections of typed entries (text, quoted text, integer, decimal,
// boolean). A file that cannot be opened or read fails with code "FailedRead";
// a syntax error fails with code "INIParseError". Parsed values are plain
// data: safe to read from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/internal/ini/lexer.h"

namespace internal::ini {

// A coded error of the SDK (code, message, optional cause).
using Error = kez::kezerr::Err;

inline constexpr const char* kErrCodeFailedRead = "FailedRead";
inline constexpr const char* kErrCodeParse = "INIParseError";

class Value {
 public:
  Value() = default;
  // Builds the entry from a literal's type, number base and text.
  static Value New(ValueType type, int base, std::u32string raw);

  ValueType Type() const { return type_; }
  int64_t IntValue() const { return integer_; }
  double FloatValue() const { return decimal_; }
  bool BoolValue() const { return boolean_; }
  // The text form: unquoted and unescaped for quoted strings, else the raw
  // text with blanks and LFs trimmed from both ends.
  std::string StringValue() const;
  // A debug form ("string: ...", "integer: ...", ...).
  std::string String() const;
  // Extends the value with a token's text (unused by the reader itself).
  void Append(const Token& tok);

 private:
  ValueType type_ = ValueType::None;
  std::u32string raw_;
  int64_t integer_ = 0;
  double decimal_ = 0;
  bool boolean_ = false;
  std::u32string str_;
};

class Section {
 public:
  std::string Name;  // left empty by the reader; sections are known by their key

  bool Has(const std::string& key) const { return values_.count(key) > 0; }
  std::pair<ValueType, bool> ValueTypeOf(const std::string& key) const;
  bool Bool(const std::string& key) const;
  int64_t Int(const std::string& key) const;
  double Float64(const std::string& key) const;
  std::string String(const std::string& key) const;
  const std::map<std::string, Value>& Values() const { return values_; }

  void Set(const std::string& key, Value v) { values_[key] = std::move(v); }

 private:
  std::map<std::string, Value> values_;
};

class Sections {
 public:
  std::optional<Section> GetSection(const std::string& name) const;
  std::vector<std::string> List() const;  // ascending byte order
  std::map<std::string, Section>& Container() { return container_; }

 private:
  std::map<std::string, Section> container_;
};

// Parses file text. `source` names the input in the one error that carries a
// position (a value that cannot be read, with its line); may be empty.
std::expected<Sections, Error> Parse(std::string_view bytes, const std::string& source = "");
// Reads and parses a file.
std::expected<Sections, Error> OpenFile(const std::string& path);

}  // namespace internal::ini
