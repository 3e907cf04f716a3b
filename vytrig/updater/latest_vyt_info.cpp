#include "vytrig/updater/latest_vyt_info.h"

#include "base/jsonio/json_reader.h"

namespace vytrig::updater {
namespace {

void ReadConfigFiles(base::jsonio::Reader& r, const nlohmann::json& parent, ConfigFileData& out) {
  r.Object(parent, "ConfigFiles", [&](const nlohmann::json& files) {
    r.Text(files, "Device", out.Device);
    r.Text(files, "Config", out.Config);
    r.Text(files, "Resource", out.Resource);
    r.Text(files, "UserData", out.UserData);
  });
}

}  // namespace

base::Result<LatestVytInfo> DecodeLatestVytInfo(const nlohmann::json& doc) {
  LatestVytInfo info;
  base::jsonio::Reader r;
  r.Object(doc, "LatestTestSuite", [&](const nlohmann::json& latest) {
    r.Text(latest, "Version", info.LatestTestSuite.TestSuiteVersionNumber);
    r.Text(latest, "DownloadUri", info.LatestTestSuite.DownloadUri);
    ReadConfigFiles(r, latest, info.LatestTestSuite.Config);
  });
  r.Object(doc, "LatestKrwd", [&](const nlohmann::json& krwd) {
    r.Text(krwd, "Version", info.LatestVyt.Version);
    r.Text(krwd, "TestSuiteVersion", info.LatestVyt.TestSuiteVersion);
  });
  r.Object(doc, "CurrentTestSuite", [&](const nlohmann::json& current) {
    r.Text(current, "Version", info.CurrentTestSuite.Version);
    r.Bool(current, "Supported", info.CurrentTestSuite.Supported);
    r.Bool(current, "HasCriticalIssue", info.CurrentTestSuite.HasCriticalIssue);
    ReadConfigFiles(r, current, info.CurrentTestSuite.Config);
  });
  r.Bool(doc, "Success", info.Success);
  r.Text(doc, "Message", info.Message);
  if (auto st = r.Done(); !st) return base::Fail(st.error());
  return info;
}

}  // namespace vytrig::updater
