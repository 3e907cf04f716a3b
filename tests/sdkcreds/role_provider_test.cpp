// The instance-role provider reading its credentials through the metadata
// client from a loopback stand-in: which role it takes, the values and the
// expiry window on a hand-moved clock, and each way a retrieval fails.
#include <gtest/gtest.h>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"
#include "tests/sdkcreds/creds_fixture.h"
#include "tests/support/metadataservice/metadata_service.h"

namespace sdkcreds {
namespace {

namespace md = kez::kuvometadata;
using kez::credentials::kuvorolecreds::KuvoRoleProvider;
using tests::support::metadataservice::MetadataService;

constexpr const char* kListPath = "/latest/meta-data/grel/security-credentials/";

std::string Document(const std::string& code, kez::platform::WallTime expiration) {
  return R"({"Code":")" + code + R"(","LastUpdated":"2024-01-01T00:00:00Z","Type":"KEZ-HMAC",)"
         R"("AccessKeyID":"ROLEAKID","SecretAccessKey":"rolesecret","Token":"roletoken","Expiration":")" +
         RFC3339(expiration) + R"("})";
}

class RoleProvider : public CredsTest {
 protected:
  std::shared_ptr<KuvoRoleProvider> Provider(std::chrono::nanoseconds window = 0ns) {
    auto p = std::make_shared<KuvoRoleProvider>();
    p->Client = md::NewClient(LoopbackConfig(), kez::defaults::Handlers(), svc.URL(), "");
    p->ExpiryWindow = window;
    return p;
  }

  MetadataService svc;
};

TEST_F(RoleProvider, TheFirstListedRoleGivesTheCredentials) {
  const auto later = kez::platform::Now() + 1h;
  struct Case {
    const char* name;
    std::string list;
    std::string role;
  };
  const Case cases[] = {
      {"two roles, the first is used", "first\r\nsecond\n", "first"},
      {"one role without a line end", "only", "only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc.SetAnswer(kListPath, 200, c.list);
    svc.SetAnswer(std::string(kListPath) + c.role, 200, Document("Success", later));
    auto [v, err] = Provider()->Retrieve();
    ASSERT_EQ(err, nullptr) << err->What();
    EXPECT_EQ(v.AccessKeyID, "ROLEAKID");
    EXPECT_EQ(v.SecretAccessKey, "rolesecret");
    EXPECT_EQ(v.SessionToken, "roletoken");
    EXPECT_EQ(v.ProviderName, "KuvoRoleProvider");
    EXPECT_EQ(svc.Requests().back().Path, std::string(kListPath) + c.role);
  }
}

TEST_F(RoleProvider, KeysAreMatchedInAnyLetterCase) {
  svc.SetRole("r", R"({"code":"Success","accesskeyid":"lower","SECRETACCESSKEY":"upper","token":"t"})");
  auto [v, err] = Provider()->Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, "lower");
  EXPECT_EQ(v.SecretAccessKey, "upper");
  EXPECT_EQ(v.SessionToken, "t");
}

TEST_F(RoleProvider, TheExpiryWindowOnAHandMovedClock) {
  ManualClock clock;
  svc.SetRole("r", Document("Success", clock.Now() + 10min));
  auto p = Provider(5min);
  EXPECT_TRUE(p->IsExpired()) << "nothing retrieved yet";
  auto creds = kez::credentials::NewCredentials(p);
  ASSERT_EQ(creds->Get().second, nullptr);
  EXPECT_EQ(p->ExpiresAt(), clock.Now() + 5min);
  const auto fetches = svc.Requests().size();

  clock.Advance(4min + 59s);
  EXPECT_FALSE(p->IsExpired());
  ASSERT_EQ(creds->Get().first.AccessKeyID, "ROLEAKID");
  EXPECT_EQ(svc.Requests().size(), fetches) << "the cached value serves";

  clock.Advance(2s);
  EXPECT_TRUE(p->IsExpired());
  svc.SetRole("r", Document("Success", clock.Now() + 1h));
  ASSERT_EQ(creds->Get().second, nullptr);
  EXPECT_GT(svc.Requests().size(), fetches);
  EXPECT_FALSE(p->IsExpired());
}

TEST_F(RoleProvider, FailuresAndTheirCauses) {
  struct Case {
    const char* name;
    std::function<void(MetadataService&)> setup;
    std::string text;  // start of the error text
  };
  const Case cases[] = {
      {"no role list", [](MetadataService&) {},
       "KuvoRoleRequestError: no Kuvo instance role found\ncaused by: KuvoMetadataError: failed to make KuvoMetadata "
       "request\nnot found: /latest/meta-data/grel/security-credentials/"},
      {"empty role list", [](MetadataService& s) { s.SetAnswer(kListPath, 200, ""); },
       "EmptyKuvoRoleList: empty Kuvo Role list"},
      {"a role name past 64 KiB", [](MetadataService& s) { s.SetAnswer(kListPath, 200, std::string(70000, 'r')); },
       "SerializationError: failed to read Kuvo instance role from metadata service\ncaused by: a line is longer than "
       "65536 bytes"},
      {"credentials not answered", [](MetadataService& s) { s.SetAnswer(kListPath, 200, "gone\n"); },
       "KuvoRoleRequestError: failed to get gone Kuvo instance role credentials\ncaused by: KuvoMetadataError: "},
      {"credentials not JSON",
       [](MetadataService& s) { s.SetRole("r", R"({"SecretAccessKey":"rolesecret" "Token":"roletoken"})"); },
       "SerializationError: failed to decode r Kuvo instance role credentials\ncaused by: malformed JSON at byte"},
      {"document reports a failure", [](MetadataService& s) { s.SetRole("r", R"({"Code":"Failure","Message":"x"})"); },
       "Failure: x"},
      {"document without a code", [](MetadataService& s) { s.SetRole("r", R"({"AccessKeyID":"A"})"); }, ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataService s;
    c.setup(s);
    auto p = std::make_shared<KuvoRoleProvider>();
    p->Client = md::NewClient(LoopbackConfig(), kez::defaults::Handlers(), s.URL(), "");
    auto [v, err] = p->Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What().rfind(c.text, 0), 0u) << err->What();
    EXPECT_EQ(err->What().find("rolesecret"), std::string::npos);
    EXPECT_EQ(err->What().find("roletoken"), std::string::npos);
    EXPECT_EQ(kez::kezerr::As<kez::kezerr::RequestFailure>(err), nullptr) << "no status of its own";
    EXPECT_FALSE(v.HasKeys());
    EXPECT_EQ(v.ProviderName, "KuvoRoleProvider");
    EXPECT_TRUE(p->IsExpired()) << "a failure leaves the expiry as it was";
  }
}

TEST_F(RoleProvider, ADisabledMetadataClientFailsWithTheRefusal) {
  setenv(md::kDisabledEnvVar, "true", 1);
  svc.SetRole("r", Document("Success", kez::platform::Now() + 1h));
  auto [v, err] = Provider()->Retrieve();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "KuvoRoleRequestError: no Kuvo instance role found\ncaused by: RequestCanceled: Kuvo IMDS access disabled "
            "via KEZ_KUVO_METADATA_DISABLED env var");
  EXPECT_TRUE(svc.Requests().empty());
}

}  // namespace
}  // namespace sdkcreds
