#include "karrowind-gui/config/internal/block/internal/validate.h"

#include <fmt/format.h>
#include <re2/re2.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/result/sys_error.h"
#include "base/strings/strings.h"
#include "karrowind-gui/config/file/internal/codec.h"
#include "kez-sdk/kez/trinq/trinq.h"

namespace karrowind::config::block {

std::string NonEmpty(const std::string& value) { return value.empty() ? "Value cannot be empty." : ""; }

std::string OneOf(const std::string& value, const std::vector<std::string>& values) {
  std::string joined;
  for (const auto& v : values) {
    if (v == value) return "";
    joined += (joined.empty() ? "" : ", ") + v;
  }
  return "Value must be one of [" + joined + "].";
}

std::string ValidFilepath(const std::string& value) {
  struct stat st {};
  if (::stat(value.c_str(), &st) == 0) return "";
  if (errno == ENOENT || value.empty()) return "Path does not exist.";
  return "Path cannot be accessed: " + base::SysError("stat", value, errno).What() + ".";
}

std::string ValidSerialPort(const std::string& value) { return ValidFilepath(value); }

std::string ValidFilepathCanHavePlaceholders(const std::string& value) {
  static const RE2 placeholder("{{.*}}");
  if (RE2::PartialMatch(value, placeholder)) return "";
  return ValidFilepath(value);
}

std::string ValidTrinq(const std::string& value) { return kez::trinq::IsTrinq(value) ? "" : "Invalid Trinq format."; }

std::string Between(int64_t value, int64_t min, int64_t max) {
  if (value >= min && value <= max) return "";
  return "Value must be in the range of [" + std::to_string(min) + ", " + std::to_string(max) + "] inclusive.";
}

std::string Min(float value, float min) {
  if (value >= min) return "";  // false for NaN
  return fmt::format("Value must be at least {}.", file::internal::FloatValue(min));
}

bool EqualsLowercase(const std::string& a, const std::string& b) {
  return base::strings::AsciiLower(a) == base::strings::AsciiLower(b);
}

std::string UseSpecificCase(const std::string& value, const std::vector<std::string>& values) {
  for (const auto& v : values) {
    if (EqualsLowercase(value, v)) return v;
  }
  return value;
}

const file::device::Feature* GetFeatureFromName(const Features& features, const std::string& name) {
  if (!features) return nullptr;
  for (const auto& f : *features) {
    if (f.Name == name) return &f;
  }
  return nullptr;
}

std::string GetFeatureValueOrEmptyString(const Features& features, const std::string& name) {
  const auto* f = GetFeatureFromName(features, name);
  return f ? f->Value : "";
}

void MergeOrCreateFeature(Features& features, const file::device::Feature& feature) {
  if (!features) features.emplace();
  for (auto& f : *features) {
    if (f.Name == feature.Name) {
      f = feature;
      return;
    }
  }
  features->push_back(feature);
}

std::string BoolToFeature(bool value) { return value ? "Yes" : "No"; }

bool FeatureToBool(const std::string& value) { return EqualsLowercase(value, "Yes"); }

std::vector<std::string> CommaSplit(const std::string& input) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = input.find(',', start);
    out.push_back(input.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

}  // namespace karrowind::config::block
