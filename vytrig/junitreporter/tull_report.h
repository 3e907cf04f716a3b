// The signed qualification report of a qualification run: runner and suite
// versions, session, product, device pool, development environment, the
// suite checksum (Qavn2 only) and the aggregated JUnit document, signed
// with AES-256-CBC over the SHA-256 of its own text. Stateless functions on
// plain values; safe from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "base/xmlwriter/xml_writer.h"
#include "vytrig/junitreporter/product.h"
#include "vytrig/junitreporter/types/junit.h"
#include "vytrig/junitreporter/types/run_records.h"
#include "vytrig/logger/logger.h"

namespace vytrig::junitreporter {

struct QualificationSuite {
  std::string ChecksumKeyName;
  std::string Checksum;
};

struct TullReportData {
  types::JUnitTestSuiteResult JUnitResult;
  junitreporter::Product Product;
  types::TimePoint StartTime{};
  types::TimePoint EndTime{};
  std::optional<types::DevicePool> Pool;
  types::Suite Suite;
  std::string ExecutionId;
  types::BuildVersion BuildVersion;
  nlohmann::json UserData;  // null when there is none
  std::string OSName;
  junitreporter::QualificationSuite QualificationSuite;
};

struct TullTool {
  std::string Name;
  std::string Version;
};

struct TullDeviceFeature {
  std::string Name, Value, Version, FirmwareVersion;
};

struct TullDevice {
  std::string Sku;
  std::string Name;
  std::vector<TullDeviceFeature> Features;
  std::string ExecutionMethod;
};

struct TullDevEnvironment {
  std::string OS;
  std::optional<TullTool> BuildTool;
  std::optional<TullTool> FlashTool;
};

struct TullReport {
  std::string VytVersion;
  std::string TestSuiteVersion;
  std::string DigitalSignature;
  std::string KeyName;
  std::string SessionId;
  types::TimePoint StartTime{};
  types::TimePoint EndTime{};
  junitreporter::Product Product;
  TullDevice Device;
  TullDevEnvironment DevEnvironment;
  std::optional<junitreporter::QualificationSuite> QualificationSuite;
  types::JUnitTestSuiteResult Report;
};

// Where the report logs: the runner's logger, and the plain process log
// for the one message that does not belong to the runner's loggers.
struct TullLogs {
  logger::LoggerPtr Logger;
  std::function<void(const std::string&)> StandardLog;
};

base::xmlwriter::Element ToXml(const TullReport& report);

// RFC 3339 in the host's local zone, fraction of up to nine digits without
// trailing zeros, "Z" for a zero offset.
std::string FormatRfc3339Local(types::TimePoint t);

// Builds the unsigned report; keyId names the integrity key.
base::Result<TullReport> NewTullReport(const TullReportData& data, const std::string& keyId, const TullLogs& logs);

// Signs the report with the key (64 hex digits) and writes it (mode 0644).
base::Status WriteReport(const TullReport& report, const std::string& filePath, const std::string& keyHex,
                         const TullLogs& logs);

// The 16-byte random vector followed by the AES-256-CBC encryption of the
// PKCS #7-padded plain bytes under the hex key.
base::Result<std::string> CBCEncrypter(const std::string& plain, const std::string& keyHex);
base::Result<std::string> PKCS7Padding(const std::string& bytes, int blockSize);

TullDevice CreateDevice(const std::optional<types::DevicePool>& pool, const logger::LoggerPtr& log);

}  // namespace vytrig::junitreporter
