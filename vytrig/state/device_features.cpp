#include "vytrig/state/device_features.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <initializer_list>

#include <re2/re2.h>

#include "base/fileio/read_file.h"
#include "base/strings/strings.h"

namespace vytrig::state {
namespace {

using device::types::DevicePoolFeature;

bool OneOf(const DevicePoolFeature& f, std::initializer_list<std::string_view> accepted) {
  const std::string value = ToLower(f.Value);
  return std::find(accepted.begin(), accepted.end(), value) != accepted.end();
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
  const locale_t utf8 = Utf8Locale();
  if (!utf8) return base::strings::AsciiLower(text);
  // The multibyte conversions follow the thread's locale; the previous one
  // comes back on the way out.
  const locale_t previous = uselocale(utf8);
  std::string out;
  out.reserve(text.size());
  std::mbstate_t in{};
  std::mbstate_t outState{};
  char encoded[MB_LEN_MAX];
  for (size_t i = 0; i < text.size();) {
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &in);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
      // Not UTF-8 (or a NUL byte): kept as it is.
      out += text[i++];
      in = std::mbstate_t{};
      continue;
    }
    const size_t written = std::wcrtomb(encoded, static_cast<wchar_t>(towlower(static_cast<wint_t>(wc))), &outState);
    if (written == static_cast<size_t>(-1)) {
      out.append(text.substr(i, n));
    } else {
      out.append(encoded, written);
    }
    i += n;
  }
  uselocale(previous);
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
