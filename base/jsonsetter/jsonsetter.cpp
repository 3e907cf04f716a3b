#include "base/jsonsetter/jsonsetter.h"

#include <charconv>

#include <fmt/format.h>

namespace base::jsonsetter {
namespace {

using nlohmann::json;

// Arrays are padded with nulls up to an index; a bound keeps a path such as
// "a.999999999999" from asking for terabytes.
constexpr size_t kMaxIndex = 1 << 20;

enum class Kind { Key, Index, Append };

struct Step {
  Kind kind;
  size_t index = 0;
};

Result<Step> Classify(const Segment& s, std::string_view path) {
  if (s.forcedKey) return Step{Kind::Key};
  if (s.text == "-1") return Step{Kind::Append};
  if (s.text.empty() || s.text.find_first_not_of("0123456789") != std::string::npos) return Step{Kind::Key};
  size_t v = 0;
  auto [p, ec] = std::from_chars(s.text.data(), s.text.data() + s.text.size(), v);
  if (ec != std::errc() || v > kMaxIndex)
    return Fail(fmt::format("array index {} in path {} is larger than {}", s.text, path, kMaxIndex));
  return Step{Kind::Index, v};
}

}  // namespace

Result<std::vector<Segment>> ParsePath(std::string_view path) {
  if (path.empty()) return Fail("the path to set is empty");
  std::vector<Segment> out(1);
  bool segmentStart = true;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '\\') {
      if (i + 1 >= path.size()) return Fail(fmt::format("path {} ends in a lone backslash", path));
      out.back().text += path[++i];
      segmentStart = false;
    } else if (c == '.') {
      out.emplace_back();
      segmentStart = true;
    } else if (c == ':' && segmentStart && !out.back().forcedKey) {
      out.back().forcedKey = true;
      segmentStart = false;
    } else {
      out.back().text += c;
      segmentStart = false;
    }
  }
  return out;
}

Status Set(json& doc, std::string_view path, json value) {
  auto segments = ParsePath(path);
  if (!segments) return Fail(segments.error());
  // Every segment is checked before anything is written, so a refused path
  // leaves the document as it was.
  std::vector<Step> steps;
  for (const Segment& seg : *segments) {
    auto step = Classify(seg, path);
    if (!step) return Fail(step.error());
    steps.push_back(*step);
  }
  json* node = &doc;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Segment& seg = (*segments)[i];
    const Step* step = &steps[i];
    // An existing object takes every segment as a key; only where an array
    // exists or is made do digits and "-1" mean positions.
    if (node->is_object() || (step->kind == Kind::Key && !node->is_array())) {
      if (!node->is_object()) *node = json::object();
      node = &(*node)[seg.text];
      continue;
    }
    if (step->kind == Kind::Key) {
      // Only an array that was already there gets here: nothing was created.
      return Fail(fmt::format("cannot set key {} of an array in path {}", seg.text, path));
    }
    if (!node->is_array()) *node = json::array();
    if (step->kind == Kind::Append) {
      node->push_back(nullptr);
      node = &node->back();
      continue;
    }
    while (node->size() <= step->index) node->push_back(nullptr);
    node = &(*node)[step->index];
  }
  *node = std::move(value);
  return {};
}

}  // namespace base::jsonsetter
