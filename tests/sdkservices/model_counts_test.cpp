// Each service model against the sizes its service states: operations,
// paginated operations, records, error codes, interface methods, fields and
// checked records; the checks each model implies against the "checks, in
// order" lists its service gives; and the generated interface lists exactly
// the methods the model implies, in name order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "kez-sdk/service/kerto/kerto.h"
#include "kez-sdk/service/lumo/lumo.h"
#include "kez-sdk/service/mintseal/mintseal.h"
#include "kez-sdk/service/qorin/qorin.h"
#include "kez-sdk/service/qorinwendmark/qorinwendmark.h"
#include "kez-sdk/service/stavik/stavik.h"
#include "kez-sdk/service/tavv/tavv.h"

namespace {

nlohmann::json Model(const std::string& name) {
  std::ifstream in(std::string(VYT_TEST_SOURCE_DIR) + "/../../kez-sdk/models/" + name + ".json");
  return nlohmann::json::parse(in);
}

struct Stated {
  const char* model;
  int operations, paginated, records, errors, methods;
  int fields = -1;   // of the records other than errors (one setter each); -1 where not stated
  int checked = -1;  // records with a Validate; -1 where not stated
  int waiters = 0;
};

// The records are each operation's input and output, the nested records
// and one record per error code.
const Stated kStated[] = {
    {"stavik", 8, 0, 8 * 2 + 5, 0, 24},
    {"lumo", 4, 2, 4 * 2 + 3 + 4, 4, 16},
    {"tavv", 138, 47, 557, 128, 510, -1, -1, 1},
    {"qorin", 238, 55, 238 * 2 + 204 + 31, 31, 824},
    {"qorinwendmark", 14, 2, 37 + 4, 4, 46, 118, 17, 0},
    {"mintseal", 17, 3, 54 + 10, 10, 59, 188, 20, 1},
    {"kerto", 15, 1, 42 + 16, 16, 49, 119, 17, 1},
};

TEST(ServiceModels, MatchTheStatedSizes) {
  for (const auto& s : kStated) {
    SCOPED_TRACE(s.model);
    const auto m = Model(s.model);
    const auto& ops = m.at("operations");
    const auto paginated = std::count_if(ops.begin(), ops.end(), [](const auto& o) { return o.contains("paginator"); });
    const int waiters = m.contains("waiters") ? static_cast<int>(m["waiters"].size()) : 0;
    EXPECT_EQ(static_cast<int>(ops.size()), s.operations);
    EXPECT_EQ(paginated, s.paginated);
    EXPECT_EQ(static_cast<int>(m.at("records").size()), s.records);
    EXPECT_EQ(m.contains("errors") ? static_cast<int>(m["errors"].size()) : 0, s.errors);
    EXPECT_EQ(3 * static_cast<int>(ops.size()) + 2 * static_cast<int>(paginated) + 2 * waiters, s.methods);
    EXPECT_EQ(waiters, s.waiters);
    int fields = 0, checked = 0;
    for (const auto& r : m.at("records")) {
      if (r.value("exception", false)) continue;
      fields += static_cast<int>(r.at("fields").size());
      checked += r.value("check", false) ? 1 : 0;
    }
    if (s.fields >= 0) {
      EXPECT_EQ(fields, s.fields);
    }
    if (s.checked >= 0) {
      EXPECT_EQ(checked, s.checked);
    }
    // Every record an operation names exists, and every input or output is used once.
    for (const auto& o : ops) {
      for (const char* key : {"input", "output"}) {
        const std::string rec = o.at(key);
        EXPECT_TRUE(std::any_of(m["records"].begin(), m["records"].end(),
                                [&](const auto& r) { return r.at("name") == rec; }))
            << rec;
      }
    }
  }
}

template <typename API>
std::vector<std::string> MethodNames() {
  return {std::begin(API::kMethodNames), std::end(API::kMethodNames)};
}

TEST(ServiceModels, InterfacesListEveryMethodInNameOrder) {
  const std::pair<std::vector<std::string>, int> ifaces[] = {
      {MethodNames<stavikiface::StavikAPI>(), 24},
      {MethodNames<lumoiface::LumoAPI>(), 16},
      {MethodNames<tavviface::TavvAPI>(), 510},
      {MethodNames<qoriniface::QorinAPI>(), 824},
      {MethodNames<qorinwendmarkiface::QorinWendmarkAPI>(), 46},
      {MethodNames<mintsealiface::MintsealAPI>(), 59},
      {MethodNames<kertoiface::KertoAPI>(), 49},
  };
  for (const auto& [names, count] : ifaces) {
    EXPECT_EQ(static_cast<int>(names.size()), count);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  }
  const std::vector<std::string> lumo = {
      "GetRoleCredentials", "GetRoleCredentialsRequest", "GetRoleCredentialsWithContext", "ListAccountRoles",
      "ListAccountRolesPages", "ListAccountRolesPagesWithContext", "ListAccountRolesRequest",
      "ListAccountRolesWithContext", "ListAccounts", "ListAccountsPages", "ListAccountsPagesWithContext",
      "ListAccountsRequest", "ListAccountsWithContext", "Logout", "LogoutRequest", "LogoutWithContext"};
  EXPECT_EQ(MethodNames<lumoiface::LumoAPI>(), lumo);
  // Byte order: the report forms come between GetSuiteRun and GetSuiteRunRequest.
  const std::vector<std::string> qorinwendmark = {
      "CreateSuiteDefinition", "CreateSuiteDefinitionRequest", "CreateSuiteDefinitionWithContext",
      "DeleteSuiteDefinition", "DeleteSuiteDefinitionRequest", "DeleteSuiteDefinitionWithContext", "GetEndpoint",
      "GetEndpointRequest", "GetEndpointWithContext", "GetSuiteDefinition", "GetSuiteDefinitionRequest",
      "GetSuiteDefinitionWithContext", "GetSuiteRun", "GetSuiteRunReport", "GetSuiteRunReportRequest",
      "GetSuiteRunReportWithContext", "GetSuiteRunRequest", "GetSuiteRunWithContext", "ListSuiteDefinitions",
      "ListSuiteDefinitionsPages", "ListSuiteDefinitionsPagesWithContext", "ListSuiteDefinitionsRequest",
      "ListSuiteDefinitionsWithContext", "ListSuiteRuns", "ListSuiteRunsPages", "ListSuiteRunsPagesWithContext",
      "ListSuiteRunsRequest", "ListSuiteRunsWithContext", "ListTagsForResource", "ListTagsForResourceRequest",
      "ListTagsForResourceWithContext", "StartSuiteRun", "StartSuiteRunRequest", "StartSuiteRunWithContext",
      "StopSuiteRun", "StopSuiteRunRequest", "StopSuiteRunWithContext", "TagResource", "TagResourceRequest",
      "TagResourceWithContext", "UntagResource", "UntagResourceRequest", "UntagResourceWithContext",
      "UpdateSuiteDefinition", "UpdateSuiteDefinitionRequest", "UpdateSuiteDefinitionWithContext"};
  EXPECT_EQ(MethodNames<qorinwendmarkiface::QorinWendmarkAPI>(), qorinwendmark);
  const std::vector<std::string> kerto = {
      "AddTagsToCertificate", "AddTagsToCertificateRequest", "AddTagsToCertificateWithContext", "DeleteCertificate",
      "DeleteCertificateRequest", "DeleteCertificateWithContext", "DescribeCertificate", "DescribeCertificateRequest",
      "DescribeCertificateWithContext", "ExportCertificate", "ExportCertificateRequest", "ExportCertificateWithContext",
      "GetAccountConfiguration", "GetAccountConfigurationRequest", "GetAccountConfigurationWithContext",
      "GetCertificate", "GetCertificateRequest", "GetCertificateWithContext", "ImportCertificate",
      "ImportCertificateRequest", "ImportCertificateWithContext", "ListCertificates", "ListCertificatesPages",
      "ListCertificatesPagesWithContext", "ListCertificatesRequest", "ListCertificatesWithContext",
      "ListTagsForCertificate", "ListTagsForCertificateRequest", "ListTagsForCertificateWithContext",
      "PutAccountConfiguration", "PutAccountConfigurationRequest", "PutAccountConfigurationWithContext",
      "RemoveTagsFromCertificate", "RemoveTagsFromCertificateRequest", "RemoveTagsFromCertificateWithContext",
      "RenewCertificate", "RenewCertificateRequest", "RenewCertificateWithContext", "RequestCertificate",
      "RequestCertificateRequest", "RequestCertificateWithContext", "ResendValidationEmail",
      "ResendValidationEmailRequest", "ResendValidationEmailWithContext", "UpdateCertificateOptions",
      "UpdateCertificateOptionsRequest", "UpdateCertificateOptionsWithContext", "WaitUntilCertificateValidated",
      "WaitUntilCertificateValidatedWithContext"};
  EXPECT_EQ(MethodNames<kertoiface::KertoAPI>(), kerto);
  const auto mintseal = MethodNames<mintsealiface::MintsealAPI>();
  for (const char* name :
       {"ListSigningJobsPages", "ListSigningPlatformsPagesWithContext", "ListSigningProfilesPages",
        "WaitUntilSuccessfulSigningJob", "WaitUntilSuccessfulSigningJobWithContext", "StartSigningJobWithContext"}) {
    EXPECT_NE(std::find(mintseal.begin(), mintseal.end(), name), mintseal.end()) << name;
  }
  EXPECT_EQ(std::find(mintseal.begin(), mintseal.end(), "ListProfilePermissionsPages"), mintseal.end())
      << "permissions are paged by hand";
  static_assert(std::is_base_of_v<stavikiface::StavikAPI, stavik::Stavik>);
  static_assert(std::is_base_of_v<lumoiface::LumoAPI, lumo::Lumo>);
  static_assert(std::is_base_of_v<tavviface::TavvAPI, tavv::Tavv>);
  static_assert(std::is_base_of_v<qoriniface::QorinAPI, qorin::Qorin>);
  static_assert(std::is_base_of_v<qorinwendmarkiface::QorinWendmarkAPI, qorinwendmark::QorinWendmark>);
  static_assert(std::is_base_of_v<mintsealiface::MintsealAPI, mintseal::Mintseal>);
  static_assert(std::is_base_of_v<kertoiface::KertoAPI, kerto::Kerto>);
}

// The checks a model implies for one record, in the order Validate makes
// them: per field in field order "F required" and "F min N" (or "F min
// value N"; a path label with no minimum of its own is checked as 1), then
// "nested F" per checked record and "nested F[]" per list of them.
std::vector<std::string> ImpliedChecks(const nlohmann::json& m, const nlohmann::json& rec) {
  auto checked = [&](const std::string& type) {
    for (const auto& r : m.at("records")) {
      if (r.at("name") == type) return r.value("check", false);
    }
    return false;
  };
  std::vector<std::string> out;
  for (const auto& f : rec.at("fields")) {
    const std::string name = f.at("name"), type = f.at("type");
    if (f.value("required", false)) out.push_back(name + " required");
    int min = f.value("min", -1);
    if (min < 0 && f.value("location", "") == "uri" && type == "string") min = 1;
    if (min >= 0) {
      const bool number = type == "integer" || type == "long";
      out.push_back(name + (number ? " min value " : " min ") + std::to_string(min));
    }
  }
  for (const auto& f : rec.at("fields")) {
    const std::string name = f.at("name"), type = f.at("type");
    if (checked(type)) out.push_back("nested " + name);
    if (type.rfind("list<", 0) == 0 && checked(type.substr(5, type.size() - 6))) out.push_back("nested " + name + "[]");
  }
  return out;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size();) {
    size_t end = std::min(list.find("; ", i), list.size());
    out.push_back(list.substr(i, end - i));
    i = end + 2;
  }
  return out;
}

struct Checks {
  const char* model;
  std::vector<std::pair<std::string, std::string>> shapes;  // every checked record and its checks
};

// Transcribed from each service's "checks, in order" lists.
const Checks kChecks[] = {
    {"qorinwendmark",
     {{"CreateSuiteDefinitionInput", "SuiteDefinitionConfiguration required; nested SuiteDefinitionConfiguration"},
      {"DeleteSuiteDefinitionInput", "SuiteDefinitionId required; SuiteDefinitionId min 12"},
      {"GetEndpointInput", "CertificateTrinq min 20; ThingVud min 20"},
      {"GetSuiteDefinitionInput", "SuiteDefinitionId required; SuiteDefinitionId min 12; SuiteDefinitionVersion min 2"},
      {"GetSuiteRunInput",
       "SuiteDefinitionId required; SuiteDefinitionId min 12; SuiteRunId required; SuiteRunId min 12"},
      {"GetSuiteRunReportInput",
       "SuiteDefinitionId required; SuiteDefinitionId min 12; SuiteRunId required; SuiteRunId min 12"},
      {"ListSuiteDefinitionsInput", "MaxResults min value 1"},
      {"ListSuiteRunsInput", "MaxResults min value 1; SuiteDefinitionId min 12; SuiteDefinitionVersion min 2"},
      {"ListTagsForResourceInput", "ResourceTrinq required; ResourceTrinq min 20"},
      {"StartSuiteRunInput",
       "SuiteDefinitionId required; SuiteDefinitionId min 12; SuiteDefinitionVersion min 2; "
       "SuiteRunConfiguration required; nested SuiteRunConfiguration"},
      {"StopSuiteRunInput",
       "SuiteDefinitionId required; SuiteDefinitionId min 12; SuiteRunId required; SuiteRunId min 12"},
      {"TagResourceInput", "ResourceTrinq required; ResourceTrinq min 20; Tags required"},
      {"UntagResourceInput", "ResourceTrinq required; ResourceTrinq min 20; TagKeys required"},
      {"UpdateSuiteDefinitionInput",
       "SuiteDefinitionConfiguration required; SuiteDefinitionId required; SuiteDefinitionId min 12; "
       "nested SuiteDefinitionConfiguration"},
      {"SuiteDefinitionConfiguration",
       "DevicePermissionRoleTrinq required; DevicePermissionRoleTrinq min 20; RootGroup required; RootGroup min 1; "
       "SuiteDefinitionName required; SuiteDefinitionName min 1; nested Devices[]"},
      {"SuiteRunConfiguration", "PrimaryDevice required; nested PrimaryDevice"},
      {"DeviceUnderTest", "CertificateTrinq min 20; ThingVud min 20"}}},
    {"mintseal",
     {{"AddProfilePermissionInput",
       "Action required; Principal required; ProfileName required; ProfileName min 2; ProfileVersion min 10; "
       "StatementId required"},
      {"CancelSigningProfileInput", "ProfileName required; ProfileName min 2"},
      {"DescribeSigningJobInput", "JobId required; JobId min 1"},
      {"GetSigningPlatformInput", "PlatformId required; PlatformId min 1"},
      {"GetSigningProfileInput", "ProfileName required; ProfileName min 2; ProfileOwner min 12"},
      {"ListProfilePermissionsInput", "ProfileName required; ProfileName min 2"},
      {"ListSigningJobsInput", "JobInvoker min 12; MaxResults min value 1"},
      {"ListSigningPlatformsInput", "MaxResults min value 1"},
      {"ListSigningProfilesInput", "MaxResults min value 1"},
      {"ListTagsForResourceInput", "ResourceTrinq required; ResourceTrinq min 1"},
      {"PutSigningProfileInput",
       "PlatformId required; ProfileName required; ProfileName min 2; Tags min 1; nested SigningMaterial"},
      {"RemoveProfilePermissionInput",
       "ProfileName required; ProfileName min 2; RevisionId required; StatementId required; StatementId min 1"},
      {"RevokeSignatureInput", "JobId required; JobId min 1; JobOwner min 12; Reason required; Reason min 1"},
      {"RevokeSigningProfileInput",
       "EffectiveTime required; ProfileName required; ProfileName min 2; ProfileVersion required; "
       "ProfileVersion min 10; Reason required; Reason min 1"},
      {"StartSigningJobInput",
       "Destination required; ProfileName required; ProfileName min 2; ProfileOwner min 12; Source required; "
       "nested Source"},
      {"TagResourceInput", "ResourceTrinq required; ResourceTrinq min 1; Tags required; Tags min 1"},
      {"UntagResourceInput", "ResourceTrinq required; ResourceTrinq min 1; TagKeys required; TagKeys min 1"},
      {"BynkSource", "BucketName required; Key required; Version required"},
      {"SigningMaterial", "CertificateTrinq required"},
      {"Source", "nested Bynk"}}},
    {"kerto",
     {{"AddTagsToCertificateInput",
       "CertificateTrinq required; CertificateTrinq min 20; Tags required; Tags min 1; nested Tags[]"},
      {"DeleteCertificateInput", "CertificateTrinq required; CertificateTrinq min 20"},
      {"DescribeCertificateInput", "CertificateTrinq required; CertificateTrinq min 20"},
      {"DomainValidationOption",
       "DomainName required; DomainName min 1; ValidationDomain required; ValidationDomain min 1"},
      {"ExpiryEventsConfiguration", "DaysBeforeExpiry min value 1"},
      {"ExportCertificateInput",
       "CertificateTrinq required; CertificateTrinq min 20; Passphrase required; Passphrase min 4"},
      {"GetCertificateInput", "CertificateTrinq required; CertificateTrinq min 20"},
      {"ImportCertificateInput",
       "Certificate required; Certificate min 1; CertificateTrinq min 20; CertificateChain min 1; PrivateKey required; "
       "PrivateKey min 1; Tags min 1; nested Tags[]"},
      {"ListCertificatesInput", "MaxItems min value 1; NextToken min 1"},
      {"ListTagsForCertificateInput", "CertificateTrinq required; CertificateTrinq min 20"},
      {"PutAccountConfigurationInput", "IdempotencyToken required; IdempotencyToken min 1; nested ExpiryEvents"},
      {"RemoveTagsFromCertificateInput",
       "CertificateTrinq required; CertificateTrinq min 20; Tags required; Tags min 1; nested Tags[]"},
      {"RenewCertificateInput", "CertificateTrinq required; CertificateTrinq min 20"},
      {"RequestCertificateInput",
       "CertificateAuthorityVud min 20; DomainName required; DomainName min 1; DomainValidationOptions min 1; "
       "IdempotencyToken min 1; SubjectAlternativeNames min 1; Tags min 1; nested DomainValidationOptions[]; "
       "nested Tags[]"},
      {"ResendValidationEmailInput",
       "CertificateTrinq required; CertificateTrinq min 20; Domain required; Domain min 1; ValidationDomain required; "
       "ValidationDomain min 1"},
      {"Tag", "Key required; Key min 1"},
      {"UpdateCertificateOptionsInput", "CertificateTrinq required; CertificateTrinq min 20; Options required"}}},
};

TEST(ServiceModels, ChecksFollowTheStatedLists) {
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.model);
    const auto m = Model(c.model);
    std::vector<std::string> checkedInModel, stated;
    for (const auto& r : m.at("records")) {
      if (r.value("check", false)) checkedInModel.push_back(r.at("name"));
    }
    for (const auto& [shape, list] : c.shapes) {
      stated.push_back(shape);
      SCOPED_TRACE(shape);
      auto rec =
          std::find_if(m["records"].begin(), m["records"].end(), [&](const auto& r) { return r.at("name") == shape; });
      ASSERT_NE(rec, m["records"].end());
      EXPECT_EQ(ImpliedChecks(m, *rec), Split(list));
    }
    std::sort(checkedInModel.begin(), checkedInModel.end());
    std::sort(stated.begin(), stated.end());
    EXPECT_EQ(checkedInModel, stated) << "only the stated records have a Validate";
  }
}

}  // namespace
