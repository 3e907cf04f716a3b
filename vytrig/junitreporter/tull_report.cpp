#include "vytrig/junitreporter/tull_report.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <ctime>
#include <memory>

#include <fmt/format.h>

#include "base/strings/strings.h"
#include "vytrig/junitreporter/file_helpers.h"

namespace vytrig::junitreporter {

using base::xmlwriter::Element;
using logger::F;

namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::optional<std::string> Unhex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = base::strings::HexDigitValue(text[i]), lo = base::strings::HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

// Follows a dotted path of member names; nullptr when it does not resolve.
const nlohmann::json* Lookup(const nlohmann::json& doc, std::initializer_list<const char*> path) {
  const nlohmann::json* at = &doc;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

std::string JsonKindName(const nlohmann::json& v) {
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  return "null";
}

// Texts as they are, numbers in plain decimal, booleans as true/false.
base::Result<std::string> ConvertToString(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    std::string s = fmt::format("{:f}", v.get<double>());
    if (s.find('.') != std::string::npos) {
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  return base::Fail("can't coerce " + JsonKindName(v) + " to a string");
}

base::Result<TullTool> GetToolInfo(const nlohmann::json& userData, const char* tool) {
  TullTool out;
  for (auto [member, field] : {std::pair{"name", &out.Name}, {"version", &out.Version}}) {
    const std::string path = fmt::format("$.{}.{}", tool, member);
    const nlohmann::json* v = Lookup(userData, {tool, member});
    if (v == nullptr) return base::Fail("couldn't find " + path + " in the user data");
    if (!v->is_string()) return base::Fail(path + " in the user data is not a string");
    *field = v->get<std::string>();
  }
  return out;
}

base::Result<TullDevEnvironment> CreateDevEnvironment(const TullReportData& data) {
  TullDevEnvironment env;
  env.OS = data.OSName;
  if (data.Suite.Id.find("Zlk") != std::string::npos && !data.UserData.is_null()) {
    auto build = GetToolInfo(data.UserData, "buildTool");
    if (!build) return base::Fail(build.error());
    auto flash = GetToolInfo(data.UserData, "flashTool");
    if (!flash) return base::Fail(flash.error());
    env.BuildTool = *build;
    env.FlashTool = *flash;
  }
  return env;
}

base::Result<bool> IsVorlQualification(const TullReportData& data) {
  const std::string path = "$.userData.sourcePath";
  const nlohmann::json* v = data.UserData.is_null() ? nullptr : Lookup(data.UserData, {"sourcePath"});
  if (v == nullptr) return base::Fail("couldn't get value of " + path + ": no value found");
  auto sourcePath = ConvertToString(*v);
  if (!sourcePath) return base::Fail(sourcePath.error());
  auto names = detail::ListSorted(*sourcePath);
  if (!names) return base::Fail(names.error());
  for (auto name : *names) {
    name = base::strings::AsciiLower(name);
    if (name == "manifest.yaml" || name == "manifest.yml") return true;
  }
  return false;
}

}  // namespace

std::string FormatRfc3339Local(types::TimePoint t) {
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ns / 1'000'000'000);
  int64_t frac = ns % 1'000'000'000;
  if (frac < 0) {
    frac += 1'000'000'000;
    secs -= 1;
  }
  std::tm tm{};
  localtime_r(&secs, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (frac != 0) {
    std::string digits = fmt::format("{:09}", frac);
    digits.erase(digits.find_last_not_of('0') + 1);
    out += "." + digits;
  }
  long off = tm.tm_gmtoff;
  if (off == 0) return out + "Z";
  char sign = off < 0 ? '-' : '+';
  off = off < 0 ? -off : off;
  return out + fmt::format("{}{:02}:{:02}", sign, off / 3600, (off % 3600) / 60);
}

Element ToXml(const TullReport& r) {
  Element e("tullreport");
  e.Add(Element("kezqorinvytrigversion", r.VytVersion));
  e.Add(Element("testsuiteversion", r.TestSuiteVersion));
  e.Add(Element("signature", r.DigitalSignature));
  e.Add(Element("keyname", r.KeyName));
  Element& session = e.Add(Element("session"));
  session.Add(Element("testsession", r.SessionId));
  session.Add(Element("starttime", FormatRfc3339Local(r.StartTime)));
  session.Add(Element("endtime", FormatRfc3339Local(r.EndTime)));
  e.Add(ToXml(r.Product));
  Element& device = e.Add(Element("device"));
  device.Add(Element("sku", r.Device.Sku));
  device.Add(Element("name", r.Device.Name));
  Element& features = device.Add(Element("features"));
  for (const auto& f : r.Device.Features) {
    Element& fe = features.Add(Element("feature"));
    fe.Attr("name", f.Name);
    if (!f.Value.empty()) fe.Attr("value", f.Value);
    if (!f.Version.empty()) fe.Attr("version", f.Version);
    if (!f.FirmwareVersion.empty()) fe.Attr("firmwareversion", f.FirmwareVersion);
  }
  device.Add(Element("executionMethod", r.Device.ExecutionMethod));
  Element& env = e.Add(Element("devenvironment"));
  env.Add(Element("os")).Attr("name", r.DevEnvironment.OS);
  if (r.DevEnvironment.BuildTool)
    env.Add(Element("buildtool")).Attr("name", r.DevEnvironment.BuildTool->Name).Attr("version", r.DevEnvironment.BuildTool->Version);
  if (r.DevEnvironment.FlashTool)
    env.Add(Element("flashtool")).Attr("name", r.DevEnvironment.FlashTool->Name).Attr("version", r.DevEnvironment.FlashTool->Version);
  if (r.QualificationSuite) {
    Element& q = e.Add(Element("qualificationsuite"));
    q.Add(Element("checksumkeyname", r.QualificationSuite->ChecksumKeyName));
    q.Add(Element("checksum", r.QualificationSuite->Checksum));
  }
  e.Add(Element("report")).Add(types::ToXml(r.Report));
  return e;
}

TullDevice CreateDevice(const std::optional<types::DevicePool>& pool, const logger::LoggerPtr& log) {
  TullDevice d;
  if (!pool) return d;
  for (const auto& f : pool->Features) d.Features.push_back({f.Name, f.Value, f.Version, f.FirmwareVersion});
  if (!pool->Devices.empty()) {
    const auto& first = pool->Devices.front();
    d.ExecutionMethod = first.Protocol;
    if (!first.OperatingSystem.empty()) d.Features.push_back({"platform.operatingSystem", first.OperatingSystem, "", ""});
  } else {
    log->Warn(fmt::format("No device configured in device pool {}", pool->Id));
  }
  d.Sku = pool->Sku;
  d.Name = pool->Id;
  return d;
}

base::Result<TullReport> NewTullReport(const TullReportData& data, const std::string& keyId, const TullLogs& logs) {
  const auto& log = logs.Logger;
  auto env = CreateDevEnvironment(data);
  if (!env) {
    const std::string msg = "unable to generate Tull report due to an error determining the development environment";
    log->Error(msg, {F("err", env.error())});
    return base::Fail(msg);
  }
  Product product = data.Product;
  if (data.Suite.Id == "Zlk") {
    nlohmann::json doc = {{"userData", data.UserData}};
    std::string parts[2];
    const std::pair<const char*, const char*> paths[] = {
        {"version", "unable to generate Tull report due to an error retrieving SDK version"},
        {"name", "unable to generate Tull report due to an error retrieving SDK name"}};
    for (int i = 0; i < 2; ++i) {
      const nlohmann::json* v = Lookup(doc, {"userData", "sdkConfiguration", paths[i].first});
      if (v == nullptr) continue;
      auto text = ConvertToString(*v);
      if (!text) {
        log->Error(paths[i].second, {F("err", text.error())});
        return base::Fail(text.error());
      }
      parts[i] = *text;
    }
    const std::string& version = parts[0];
    const std::string& name = parts[1];
    product.SDK = name.empty() ? SDKInfo{"N/A", "N/A"} : SDKInfo{name, version};
  }
  if (product.Name == "Zelkos") {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = data.Suite.Version.find('.', start)) != std::string::npos; start = dot + 1)
      parts.push_back(data.Suite.Version.substr(start, dot - start));
    parts.push_back(data.Suite.Version.substr(start));
    // A version without a minor part cannot be an early 1.x suite: it falls
    // to the product-version test.
    if (parts.size() >= 2 && parts[0] == "1" && parts[1] < "99") {
      auto vorl = IsVorlQualification(data);
      if (vorl) {
        product.Vorl = *vorl;
      } else {
        if (logs.StandardLog)
          logs.StandardLog("Unable to determine whether or not this is an Vorl qualification: " + vorl.error().What());
        product.Vorl = false;
      }
    } else {
      product.Vorl = base::strings::AsciiLower(product.Version).find("-vorl") != std::string::npos;
    }
  }
  TullReport r;
  r.VytVersion = fmt::format("{}.{}.{}", data.BuildVersion.Major, data.BuildVersion.Minor, data.BuildVersion.Patch);
  r.TestSuiteVersion = data.Suite.Version;
  r.KeyName = keyId;
  r.SessionId = data.ExecutionId;
  r.StartTime = data.StartTime;
  r.EndTime = data.EndTime;
  r.Product = std::move(product);
  r.Device = CreateDevice(data.Pool, log);
  r.DevEnvironment = std::move(*env);
  r.Report = data.JUnitResult;
  log->Debug(fmt::format("Checking to put checksum in Tull report for Suite {}", data.Suite.Id));
  if (data.Suite.Id == "Qavn2") {
    log->Debug(fmt::format("Including Testsuite Checksum in Tull report for Suite {}", data.Suite.Id));
    r.QualificationSuite = data.QualificationSuite;
  }
  return r;
}

base::Result<std::string> PKCS7Padding(const std::string& bytes, int blockSize) {
  if (blockSize <= 0) return base::Fail("invalid blocksize");
  if (bytes.empty()) return base::Fail("invalid PKCS7 data (empty or not padded)");
  const size_t n = static_cast<size_t>(blockSize) - bytes.size() % static_cast<size_t>(blockSize);
  return bytes + std::string(n, static_cast<char>(n));
}

base::Result<std::string> CBCEncrypter(const std::string& plain, const std::string& keyHex) {
  auto key = Unhex(keyHex);
  if (!key) return base::Fail("couldn't decode key to hex ");
  if (key->size() != 32) return base::Fail("key length should be 32 byte (256 bit)");
  auto padded = PKCS7Padding(plain, 16);
  if (!padded) return base::Fail(padded.error());
  unsigned char iv[16];
  if (RAND_bytes(iv, sizeof iv) != 1) return base::Fail("couldn't create initialization value with error RAND_bytes failed");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key->data()), iv) != 1)
    return base::Fail("couldn't create Cipher with key size 32 and error EVP_EncryptInit_ex failed");
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);  // already padded
  std::string out(reinterpret_cast<const char*>(iv), sizeof iv);
  std::string cipher(padded->size() + 16, '\0');
  int len = 0, tail = 0;
  if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                        reinterpret_cast<const unsigned char*>(padded->data()), static_cast<int>(padded->size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &tail) != 1)
    return base::Fail("AES-256-CBC encryption failed");
  cipher.resize(static_cast<size_t>(len + tail));
  return out + cipher;
}

base::Status WriteReport(const TullReport& report, const std::string& filePath, const std::string& keyHex,
                         const TullLogs& logs) {
  const auto& log = logs.Logger;
  TullReport unsigned_ = report;
  unsigned_.DigitalSignature.clear();
  const std::string bytes = base::xmlwriter::Write(ToXml(unsigned_));
  unsigned char digest[32];
  unsigned int digestLen = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestLen, EVP_sha256(), nullptr) != 1) {
    log->Error("unable to add digital signature to tull report", {F("err", "sha256 failed")});
    return base::Fail("sha256 failed");
  }
  auto sealed = CBCEncrypter(std::string(reinterpret_cast<const char*>(digest), digestLen), keyHex);
  if (!sealed) {
    log->Error("unable to add digital signature to tull report", {F("err", sealed.error())});
    return base::Fail(sealed.error());
  }
  // Only the signature's text differs from the bytes that were digested.
  TullReport signedReport = std::move(unsigned_);
  signedReport.DigitalSignature = Hex(*sealed);
  const std::string out = base::xmlwriter::Write(ToXml(signedReport));
  if (auto s = detail::WriteFile(filePath, out); !s) {
    log->Error("unable to write tull report to file", {F("err", s.error())});
    return s;
  }
  return {};
}

}  // namespace vytrig::junitreporter
