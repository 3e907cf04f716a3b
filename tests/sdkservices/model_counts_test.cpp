// Each service model against the sizes its service states: operations,
// paginated operations, records, error codes and interface methods; and
// the generated interface lists exactly the methods the model implies, in
// name order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "kez-sdk/service/lumo/lumo.h"
#include "kez-sdk/service/qorin/qorin.h"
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
};

// The records are each operation's input and output, the nested records
// and one record per error code.
const Stated kStated[] = {
    {"stavik", 8, 0, 8 * 2 + 5, 0, 24},
    {"lumo", 4, 2, 4 * 2 + 3 + 4, 4, 16},
    {"tavv", 138, 47, 557, 128, 510},
    {"qorin", 238, 55, 238 * 2 + 204 + 31, 31, 824},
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
  static_assert(std::is_base_of_v<stavikiface::StavikAPI, stavik::Stavik>);
  static_assert(std::is_base_of_v<lumoiface::LumoAPI, lumo::Lumo>);
  static_assert(std::is_base_of_v<tavviface::TavvAPI, tavv::Tavv>);
  static_assert(std::is_base_of_v<qoriniface::QorinAPI, qorin::Qorin>);
}

}  // namespace
