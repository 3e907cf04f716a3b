#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "kez-sdk/internal/ini/ini.h"
#include "kez-sdk/internal/ini/text.h"

namespace internal::ini {
namespace {

std::u32string Unescape(std::u32string s) {
  size_t i = 1;
  while (i < s.size()) {
    char32_t repl = 0;
    if (s[i - 1] == U'\\') {
      switch (s[i]) {
        case U'"': repl = U'"'; break;
        case U'\'': repl = U'\''; break;
        case U'\\': repl = U'\\'; break;
        case U'n': repl = U'\n'; break;
        case U't': repl = U'\t'; break;
        default: break;
      }
    }
    if (repl) {
      s[i - 1] = repl;
      s.erase(i, 1);
    } else {
      ++i;
    }
  }
  return s;
}

std::u32string TrimBlankLf(const std::u32string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == U' ' || s[b] == U'\n')) ++b;
  while (e > b && (s[e - 1] == U' ' || s[e - 1] == U'\n')) --e;
  return s.substr(b, e - b);
}

}  // namespace

Value Value::New(ValueType type, int base, std::u32string raw) {
  Value v;
  v.type_ = type;
  v.raw_ = raw;
  switch (type) {
    case ValueType::Decimal: {
      std::string text = EncodeUtf8(raw);
      errno = 0;
      double d = std::strtod(text.c_str(), nullptr);
      if (errno == ERANGE && std::isinf(d)) {
        v.type_ = ValueType::String;
        v.str_ = raw;
      } else {
        v.decimal_ = d;
      }
      break;
    }
    case ValueType::Integer: {
      std::u32string digits = base != 10 && raw.size() >= 2 ? raw.substr(2) : raw;
      std::string text = EncodeUtf8(digits);
      errno = 0;
      char* end = nullptr;
      long long n = std::strtoll(text.c_str(), &end, base);
      if (errno == ERANGE || text.empty() || *end != '\0') {
        v.type_ = ValueType::String;
        v.str_ = digits;
      } else {
        v.integer_ = n;
      }
      break;
    }
    case ValueType::String:
      v.str_ = raw;
      break;
    case ValueType::QuotedString:
      v.str_ = raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::u32string();
      break;
    case ValueType::Bool: {
      std::u32string lower;
      for (char32_t c : raw) lower.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
      v.boolean_ = lower.rfind(U"true", 0) == 0;
      break;
    }
    case ValueType::None:
      break;
  }
  return v;
}

std::string Value::StringValue() const {
  if (type_ == ValueType::QuotedString) return EncodeUtf8(Unescape(str_));
  return EncodeUtf8(TrimBlankLf(raw_));
}

std::string Value::String() const {
  switch (type_) {
    case ValueType::Decimal: return fmt::format("decimal: {:f}", decimal_);
    case ValueType::Integer: return fmt::format("integer: {}", integer_);
    case ValueType::String: return "string: " + EncodeUtf8(raw_);
    case ValueType::QuotedString: return "quoted string: " + EncodeUtf8(raw_);
    case ValueType::Bool: return boolean_ ? "bool: true" : "bool: false";
    case ValueType::None: break;
  }
  return "union not set";
}

void Value::Append(const Token& tok) {
  std::u32string text = tok.raw;
  if (type_ != ValueType::QuotedString) {
    type_ = ValueType::String;
    if (tok.t == TokenType::Literal && text.size() >= 2) text = text.substr(1, text.size() - 2);
    else if (tok.t == TokenType::Literal) text.clear();
  }
  raw_ += text;
}

std::pair<ValueType, bool> Section::ValueTypeOf(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {ValueType::None, false};
  return {it->second.Type(), true};
}

bool Section::Bool(const std::string& key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.Type() == ValueType::Bool && it->second.BoolValue();
}

int64_t Section::Int(const std::string& key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.Type() == ValueType::Integer ? it->second.IntValue() : 0;
}

double Section::Float64(const std::string& key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.Type() == ValueType::Decimal ? it->second.FloatValue() : 0;
}

std::string Section::String(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second.StringValue();
}

std::optional<Section> Sections::GetSection(const std::string& name) const {
  auto it = container_.find(name);
  if (it == container_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Sections::List() const {
  std::vector<std::string> names;
  for (const auto& [name, _] : container_) names.push_back(name);  // std::map: byte order
  return names;
}

}  // namespace internal::ini
