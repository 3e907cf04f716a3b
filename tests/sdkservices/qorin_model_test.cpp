// The device-registry model against what its service states: the kinds of
// operation (paged in three styles, discarding their body, deprecated), the
// inputs without fields, the greedy path labels, the idempotency tokens and
// the error records of the error table; and every path label, paging token
// and payload member names a field of the right record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class QorinModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(std::string(VYT_TEST_SOURCE_DIR) + "/../../kez-sdk/models/qorin.json");
    model_ = new json(json::parse(in));
    for (const auto& r : (*model_)["records"]) records_[r["name"]] = &r;
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
    records_.clear();
  }

  static const json& Ops() { return model_->at("operations"); }
  static const json& Rec(const std::string& name) {
    auto it = records_.find(name);
    if (it == records_.end()) throw std::runtime_error("no record " + name);
    return *it->second;
  }
  static std::vector<std::string> OpsWhere(const std::function<bool(const json&)>& pred) {
    std::vector<std::string> out;
    for (const auto& o : Ops()) {
      if (pred(o)) out.push_back(o["name"]);
    }
    return out;
  }
  static const json* FieldByWire(const json& rec, const std::string& wire) {
    for (const auto& f : rec["fields"]) {
      if (f.value("wire", f["name"].get<std::string>()) == wire) return &f;
    }
    return nullptr;
  }

  static json* model_;
  static std::map<std::string, const json*> records_;
};
json* QorinModel::model_ = nullptr;
std::map<std::string, const json*> QorinModel::records_;

TEST_F(QorinModel, PagedOperationsComeInThreeStyles) {
  std::map<std::string, int> styles;
  for (const auto& o : Ops()) {
    if (!o.contains("paginator")) continue;
    const auto& p = o["paginator"];
    ASSERT_EQ(p["inputTokens"].size(), 1u) << o["name"];
    ASSERT_EQ(p["outputTokens"].size(), 1u) << o["name"];
    EXPECT_FALSE(p.contains("truncationToken")) << o["name"];
    ++styles[p["inputTokens"][0].get<std::string>() + "/" + p["outputTokens"][0].get<std::string>() + "/" +
             p.value("limitToken", "")];
  }
  EXPECT_EQ(styles, (std::map<std::string, int>{
                        {"nextToken/nextToken/maxResults", 42}, {"marker/nextMarker/pageSize", 12}, {"nextToken/nextToken/", 1}}));
  EXPECT_EQ(OpsWhere([](const json& o) { return o.contains("paginator") && !o["paginator"].contains("limitToken"); }),
            std::vector<std::string>{"ListTagsForResource"});
  // Operations that carry a token but do not page.
  for (const char* name : {"SearchIndex", "ListManagedJobTemplates", "ListRelatedResourcesForAuditFinding", "ListPolicyVersions"}) {
    EXPECT_TRUE(OpsWhere([&](const json& o) { return o["name"] == name && !o.contains("paginator"); }).size() == 1) << name;
  }
}

TEST_F(QorinModel, PagingTokensNameFieldsOfTheOperationsRecords) {
  for (const auto& o : Ops()) {
    if (!o.contains("paginator")) continue;
    SCOPED_TRACE(o["name"].get<std::string>());
    const auto& p = o["paginator"];
    EXPECT_NE(FieldByWire(Rec(o["input"]), p["inputTokens"][0]), nullptr);
    EXPECT_NE(FieldByWire(Rec(o["output"]), p["outputTokens"][0]), nullptr);
    if (p.contains("limitToken")) {
      EXPECT_NE(FieldByWire(Rec(o["input"]), p["limitToken"]), nullptr);
    }
  }
}

TEST_F(QorinModel, DiscardedBodiesHaveEmptyOutputsOfTheirOwn) {
  const auto discarded = OpsWhere([](const json& o) { return o.value("discardBody", false); });
  EXPECT_EQ(discarded.size(), 78u);
  std::set<std::string> outputs;
  for (const auto& o : Ops()) {
    if (!o.value("discardBody", false)) {
      EXPECT_FALSE(Rec(o["output"])["fields"].empty()) << o["name"] << " decodes its answer";
      continue;
    }
    EXPECT_FALSE(o.contains("paginator")) << o["name"];
    EXPECT_TRUE(Rec(o["output"])["fields"].empty()) << o["name"];
    EXPECT_TRUE(outputs.insert(o["output"]).second) << o["name"] << " shares its output";
  }
  // The 105 plain, 78 discarding and 55 paging builders.
  EXPECT_EQ(Ops().size() - discarded.size() - 55, 105u);
}

TEST_F(QorinModel, NineInputsHaveNoFieldsAndNoBody) {
  std::vector<std::string> empty;
  for (const auto& o : Ops()) {
    const auto& in = Rec(o["input"]);
    if (!in["fields"].empty()) continue;
    empty.push_back(o["name"]);
    EXPECT_TRUE(in.value("noPayload", false)) << o["name"];
    EXPECT_FALSE(in.value("check", false)) << o["name"];
  }
  EXPECT_EQ(empty, (std::vector<std::string>{"ClearDefaultAuthorizer", "DeleteRegistrationCode",
                                             "DescribeAccountAuditConfiguration", "DescribeDefaultAuthorizer",
                                             "DescribeEventConfigurations", "GetIndexingConfiguration",
                                             "GetLoggingOptions", "GetRegistrationCode", "GetV2LoggingOptions"}));
}

TEST_F(QorinModel, FourOperationsAreDeprecated) {
  EXPECT_EQ(OpsWhere([](const json& o) { return o.contains("deprecated"); }),
            (std::vector<std::string>{"AttachPrincipalPolicy", "DetachPrincipalPolicy", "ListPolicyPrincipals",
                                      "ListPrincipalPolicies"}));
}

TEST_F(QorinModel, PathLabelsAreTheInputsURIFieldsAndOnlyTwoAreGreedy) {
  std::vector<std::string> greedy;
  for (const auto& o : Ops()) {
    const std::string path = o["path"];
    SCOPED_TRACE(o["name"].get<std::string>());
    EXPECT_EQ(path.find('?'), std::string::npos);
    std::multiset<std::string> labels, uris;
    for (size_t open = path.find('{'); open != std::string::npos; open = path.find('{', open + 1)) {
      std::string label = path.substr(open + 1, path.find('}', open) - open - 1);
      if (label.ends_with('+')) {
        label.pop_back();
        greedy.push_back(label);
      }
      labels.insert(label);
    }
    const auto& in = Rec(o["input"]);
    for (const auto& f : in["fields"]) {
      if (f.value("location", "") != "uri") continue;
      uris.insert(f["wire"].get<std::string>());
      EXPECT_TRUE(f.value("required", false)) << f["name"];
    }
    EXPECT_EQ(labels, uris);
  }
  std::sort(greedy.begin(), greedy.end());
  EXPECT_EQ(greedy, (std::vector<std::string>{"confirmationToken", "trinq", "trinq"}));
}

TEST_F(QorinModel, IdempotencyTokensAndSensitiveFields) {
  std::vector<std::string> tokens, sensitive;
  for (const auto& r : model_->at("records")) {
    for (const auto& f : r["fields"]) {
      const std::string where = r["name"].get<std::string>() + "." + f["name"].get<std::string>();
      if (f.value("idempotencyToken", false)) tokens.push_back(where);
      if (f.value("sensitive", false)) sensitive.push_back(where);
    }
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{
                        "CreateAuditSuppressionInput.ClientRequestToken", "CreateCustomMetricInput.ClientRequestToken",
                        "CreateDimensionInput.ClientRequestToken", "StartAuditMitigationActionsTaskInput.ClientRequestToken",
                        "StartDetectMitigationActionsTaskInput.ClientRequestToken"}));
  EXPECT_EQ(sensitive, std::vector<std::string>{"KeyPair.PrivateKey"});
}

TEST_F(QorinModel, PayloadMembersAreRecordsOfTheirInput) {
  std::vector<std::string> payloads;
  for (const auto& r : model_->at("records")) {
    if (!r.contains("payload")) continue;
    payloads.push_back(r["name"]);
    const json* f = nullptr;
    for (const auto& x : r["fields"]) {
      if (x["name"] == r["payload"]) f = &x;
    }
    ASSERT_NE(f, nullptr) << r["name"];
    EXPECT_TRUE(records_.count((*f)["type"])) << r["name"];
    EXPECT_FALSE(r.value("noPayload", false));
  }
  EXPECT_EQ(payloads, (std::vector<std::string>{"CreateTopicRuleInput", "ReplaceTopicRuleInput", "SetLoggingOptionsInput"}));
}

TEST_F(QorinModel, TheErrorTableNamesEveryErrorRecordOnce) {
  std::vector<std::string> exceptions;
  for (const auto& r : model_->at("records")) {
    if (!r.value("exception", false)) continue;
    exceptions.push_back(r["name"]);
    const auto& fields = r["fields"];
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0]["name"], "Message_");
    EXPECT_EQ(fields[0]["wire"], "message");
    EXPECT_EQ(r.value("longError", false), r["name"] == "ResourceAlreadyExistsException");
    EXPECT_EQ(fields.size(), r["name"] == "ResourceAlreadyExistsException" ? 3u : 1u);
  }
  EXPECT_EQ(exceptions.size(), 31u);
  EXPECT_EQ(model_->at("errors").get<std::vector<std::string>>(), exceptions);
  const auto& already = Rec("ResourceAlreadyExistsException")["fields"];
  EXPECT_EQ(already[1]["name"], "ResourceTrinq");
  EXPECT_EQ(already[2]["name"], "ResourceId");
}

TEST_F(QorinModel, EveryOperationHasItsOwnInputAndOutput) {
  std::set<std::string> used;
  for (const auto& o : Ops()) {
    const std::string name = o["name"];
    EXPECT_EQ(o["input"], name + "Input");
    EXPECT_EQ(o["output"], name + "Output");
    EXPECT_TRUE(used.insert(o["input"]).second && used.insert(o["output"]).second) << name;
    const std::string method = o["method"];
    EXPECT_TRUE(method == "GET" || method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE");
  }
}

}  // namespace
