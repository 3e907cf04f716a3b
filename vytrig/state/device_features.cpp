#include "vytrig/state/device_features.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <re2/re2.h>

#include "base/fileio/read_file.h"

namespace vytrig::state {
namespace {

using device::types::DevicePoolFeature;

bool OneOf(const DevicePoolFeature& f, std::initializer_list<std::string_view> accepted) {
  const std::string value = ToLower(f.Value);
  return std::find(accepted.begin(), accepted.end(), value) != accepted.end();
}

// Decodes the UTF-8 sequence at s[i]; 0 when it is not one.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character tables of the C library's UTF-8 locale, whatever locale the
// process runs in; null where the system lacks it (then only ASCII folds).
locale_t Utf8Locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

FeatureMap makeFeatureMap(device::types::DevicePool& pool) {
  FeatureMap features;
  for (auto& f : pool.Features) features[f.Name] = &f;
  return features;
}

std::string ToLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {
      out += c;
      ++i;
      continue;
    }
    const locale_t loc = Utf8Locale();
    AppendUtf8(out, loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp);
    i += n;
  }
  return out;
}

bool validateFeatureValuesOfYesOrNo(const DevicePoolFeature& f) { return OneOf(f, {"yes", "no"}); }

bool validateFeatureValuesOfEcOrRSAorBoth(const DevicePoolFeature& f) {
  return OneOf(f, {"ecc", "rsa", "both", "no"});
}

bool validateSecureElementValuesOfImportOrOnboardOrNo(const DevicePoolFeature& f) {
  return OneOf(f, {"import", "onboard", "both", "no"});
}

bool validateFeatureValuesOfYesOrNoDockerNo(const DevicePoolFeature& f, const std::string& protocolType) {
  return protocolType == "ssh" ? OneOf(f, {"yes", "no"}) : OneOf(f, {"no"});
}

bool validateMlFennixContainerizationModeValues(const DevicePoolFeature& f, const std::string& protocolType) {
  return protocolType == "ssh" ? OneOf(f, {"both", "container", "process"}) : OneOf(f, {"process"});
}

bool validateMLFrameworkValues(const DevicePoolFeature& f) {
  const std::string value = ToLower(f.Value);
  if (value == "no") return true;
  static constexpr std::string_view kFrameworks[] = {"mxnet", "quvar", "tensorflow"};
  return std::any_of(std::begin(kFrameworks), std::end(kFrameworks),
                     [&](std::string_view framework) { return value.find(framework) != std::string::npos; });
}

bool isFileAndNotDir(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return false;
  return !std::filesystem::is_directory(status);
}

std::string removeRedundentChars(std::string text) {
  std::erase(text, ' ');
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
  std::erase(text, '\n');
  return text;
}

base::Status isSizeCorrectForRawECDSA256PublicKeyAsciiHex(const std::string& path) {
  auto content = base::fileio::ReadFile(path);
  if (!content) return base::Fail(content.error());
  const size_t size = removeRedundentChars(std::move(*content)).size();
  if (size < 134 || size > 642) return base::Fail("ECDSA public key ascii hex is invalid");
  return {};
}

base::Status isDeviceCertValid(const std::string& path) {
  auto content = base::fileio::ReadFile(path);
  if (!content) return base::Fail(content.error());
  // Certificates are ASCII; any other bytes are matched one by one.
  static const RE2::Options latin1 = [] {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    return o;
  }();
  static const RE2 begin("-+BEGIN CERTIFICATE-+", latin1);
  static const RE2 end("-+END CERTIFICATE-+", latin1);
  if (!RE2::PartialMatch(*content, begin) && !RE2::PartialMatch(*content, end)) {
    return base::Fail("device certificate is not in PEM format");
  }
  return {};
}

}  // namespace vytrig::state
