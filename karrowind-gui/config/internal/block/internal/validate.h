// The checks and feature helpers the configuration blocks share. Each
// check answers a message for the form, empty when the value is
// acceptable. Pure functions apart from the path checks, which ask the
// file system; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "karrowind-gui/config/file/device/device_file.h"

namespace karrowind::config::block {

inline const std::vector<std::string> FeaturesYesNo{"Yes", "No"};

std::string NonEmpty(const std::string& value);
std::string OneOf(const std::string& value, const std::vector<std::string>& values);
std::string ValidFilepath(const std::string& value);
std::string ValidSerialPort(const std::string& value);
// No message when the value holds a placeholder between double braces.
std::string ValidFilepathCanHavePlaceholders(const std::string& value);
std::string ValidTrinq(const std::string& value);
std::string Between(int64_t value, int64_t min, int64_t max);
std::string Min(float value, float min);

bool EqualsLowercase(const std::string& a, const std::string& b);
// The first of values equal to value without regard to case, else value.
std::string UseSpecificCase(const std::string& value, const std::vector<std::string>& values);

using Features = std::optional<std::vector<file::device::Feature>>;
const file::device::Feature* GetFeatureFromName(const Features& features, const std::string& name);
std::string GetFeatureValueOrEmptyString(const Features& features, const std::string& name);
// Replaces the first feature of the same name whole, in place; else appends.
void MergeOrCreateFeature(Features& features, const file::device::Feature& feature);
std::string BoolToFeature(bool value);
bool FeatureToBool(const std::string& value);

// Pieces of a comma-separated text, none trimmed; one empty piece is none.
std::vector<std::string> CommaSplit(const std::string& input);

}  // namespace karrowind::config::block
