#include "vytrig/jsonValidation/syntax.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace vytrig::jsonValidation {
namespace detail {
namespace {

// Width of the UTF-8 sequence starting at s[i]; a byte that starts no valid
// sequence counts as a character of its own.
size_t CharWidth(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

base::Result<LineChar> FindLineChar(std::string_view document, long long offset) {
  if (offset < 0 || offset > static_cast<long long>(document.size())) {
    return base::Fail(fmt::format("couldn't find offset {} within the input", offset));
  }
  int line = 1;
  int count = 0;
  int previous = 0;
  size_t i = 0;
  while (i < document.size() && static_cast<long long>(i) < offset) {
    if (document[i] == '\n') {
      previous = count;
      count = 0;
      ++line;
      ++i;
      continue;
    }
    ++count;
    i += CharWidth(document, i);
  }
  if (count == 0 && line > 1) return LineChar{line - 1, previous};
  if (count == 0) return LineChar{1, 0};
  return LineChar{line, count - 1};
}

namespace {

// What a secret's value shows as.
constexpr const char* kMask = "********";

// Longest part of one line an excerpt shows.
constexpr size_t kMaxShownBytes = 256;

// Byte offset of the 0-based character `chars` of the line.
size_t ByteOfChar(std::string_view line, int chars) {
  size_t i = 0;
  for (int k = 0; k < chars && i < line.size(); ++k) i += CharWidth(line, i);
  return i;
}

// The values of keys that name secrets ("password", "secret", "key",
// "token", "pin", in any case and inside longer names) are masked; a value
// cut off at the line's end is masked to the end.
std::string MaskSecrets(std::string_view line) {
  static const RE2 secret(R"re((?i)("[^"\\]*(?:password|secret|key|token|pin)[^"\\]*"\s*:\s*")((?:[^"\\]|\\.)*))re");
  std::string out(line);
  RE2::GlobalReplace(&out, secret, std::string("\\1") + kMask);
  return out;
}

// Control characters (terminal escapes among them) are written as \u00XX;
// tabs and the carriage returns of CRLF files stay.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7f) {
      out += fmt::format("\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  return out;
}

// A line as an excerpt shows it: secrets masked, then at most
// kMaxShownBytes around the error's character (or from the start), then
// control characters escaped.
std::string Shown(std::string_view line, int errorChar) {
  std::string masked = MaskSecrets(line);
  std::string_view view(masked);
  if (view.size() <= kMaxShownBytes) return EscapeControls(view);
  size_t center = errorChar >= 0 ? ByteOfChar(view, errorChar) : 0;
  size_t start = center > kMaxShownBytes / 2 ? center - kMaxShownBytes / 2 : 0;
  if (start + kMaxShownBytes > view.size()) start = view.size() - kMaxShownBytes;
  // Whole characters only.
  while (start > 0 && (static_cast<unsigned char>(view[start]) & 0xC0) == 0x80) --start;
  size_t end = start + kMaxShownBytes;
  while (end < view.size() && (static_cast<unsigned char>(view[end]) & 0xC0) == 0x80) ++end;
  std::string out = start > 0 ? "..." : "";
  out += EscapeControls(view.substr(start, end - start));
  if (end < view.size()) out += "...";
  return out;
}

}  // namespace

std::string Excerpt(std::string_view document, int line, int errorChar) {
  if (!document.empty() && document.back() == '\n') document.remove_suffix(1);
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t nl = document.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(document.substr(start));
      break;
    }
    lines.push_back(document.substr(start, nl - start));
    start = nl + 1;
  }
  int n = static_cast<int>(lines.size());
  int first = line - 1;
  int last = line + 1;
  if (line <= 1) {
    first = 1;
    last = 2;
  }
  if (first < 1) first = 1;
  if (last > n) last = n;
  std::string out;
  for (int k = first; k <= last; ++k) {
    if (!out.empty()) out += '\n';
    out += fmt::format("{}\t", k);
    out += Shown(lines[k - 1], k == line ? errorChar : -1);
  }
  return out;
}

}  // namespace detail

namespace {

// nlohmann's texts start with "[json.exception...] parse error at line L,
// column C: "; the position is reported our own way, so keep only the cause.
std::string Description(const std::string& what) {
  size_t at = what.find("column ");
  if (at != std::string::npos) {
    size_t colon = what.find(": ", at);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

namespace {

// Checks the syntax without building the value; keeps the first failure.
class SyntaxOnly : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t value, const string_t& text) override {
    if (std::isfinite(value)) return true;
    other = "number overflow parsing '" + text + "'";
    return false;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (const auto* pe = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
      syntax = true;
      byte = pe->byte;
      what = pe->what();
    } else {
      other = Description(e.what());
    }
    return false;
  }

  bool syntax = false;
  std::size_t byte = 0;
  std::string what;
  std::string other;
};

}  // namespace

base::Status ValidateJsonSyntax(std::string_view document) {
  SyntaxOnly sax;
  bool ok = nlohmann::json::sax_parse(document, &sax, nlohmann::json::input_format_t::json, true, false);
  if (ok) return {};
  if (!sax.syntax) {
    return base::Fail(fmt::format("cannot parse json because it is invalid: {}", sax.other));
  }
  // The parser's byte count includes the failing byte; one past the end when
  // the input ran out.
  long long offset = static_cast<long long>(sax.byte);
  if (offset > static_cast<long long>(document.size())) offset = static_cast<long long>(document.size());
  auto at = detail::FindLineChar(document, offset);
  if (!at) return base::Fail("cannot parse json due to a syntax error");
  std::string excerpt = detail::Excerpt(document, at->Line, at->Char);
  std::string description = Description(sax.what);
  // The parser quotes what it read last, which can be part of a masked value.
  if (auto cut = description.find("; last read: '");
      cut != std::string::npos && excerpt.find(detail::kMask) != std::string::npos) {
    description.erase(cut);
  }
  return base::Fail(fmt::format(
      "cannot parse json due to a syntax error at line {}, character {}: {}.\n\nRelevant JSON Content: \n\n{}\n",
      at->Line, at->Char, detail::EscapeControls(description), excerpt));
}

}  // namespace vytrig::jsonValidation
