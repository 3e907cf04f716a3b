// Map and Parallel: real concurrency, what their results hold, how branch
// failures reach the enclosing run, and a run held up by one branch.
#include <future>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::workflow {
namespace {

using ::testing::ElementsAre;
using testing::Path;
using ::testing::UnorderedElementsAre;

// Keeps what Get of its "Variable" answers in each execution.
struct Seen {
  std::mutex mu;
  std::vector<nlohmann::json> values;
};

class CollectState : public State {
 public:
  CollectState(Seen* seen, std::string variable, std::string next)
      : seen_(seen), variable_(std::move(variable)), next_(std::move(next)) {}
  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr&) const override {
    auto v = ctx->Get(variable_);
    std::lock_guard lock(seen_->mu);
    seen_->values.push_back(v.Json() ? *v.Json() : nlohmann::json("<none>"));
    ExecutionResult r;
    r.Next = next_;
    return r;
  }
  std::vector<std::string> PossibleNextStates() const override { return {next_}; }

 private:
  Seen* seen_;
  std::string variable_, next_;
};

struct CollectBuilder : StateBuilder {
  explicit CollectBuilder(Seen* s) : seen(s) {}
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr&) const override {
    auto obj = detail::ObjectOf(json);
    if (!obj) return base::Fail(obj.error());
    return std::make_shared<CollectState>(seen, obj->value("Variable", ""), obj->value("Next", ""));
  }
  Seen* seen;
};

// Opens a gate, so the test knows the state has run.
struct OpenBuilder : StateBuilder {
  explicit OpenBuilder(testing::Gate* g) : gate(g) {}
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr&) const override {
    auto obj = detail::ObjectOf(json);
    if (!obj) return base::Fail(obj.error());
    return std::make_shared<testing::WaitingState>(
        [g = gate] {
          g->Open();
          return true;
        },
        obj->value("Next", ""));
  }
  testing::Gate* gate;
};

class BranchesTest : public ::testing::Test {
 protected:
  std::vector<ExecutionResult> Run(const std::string& json, ContextPtr ctx = nullptr) {
    auto m = NewWorkflowManager(NewStateFactory({
        {"Task", std::make_shared<testing::TaskBuilder>()},
        {"Meet", std::make_shared<testing::MeetBuilder>(&rendezvous)},
        {"Hold", std::make_shared<testing::HoldBuilder>(&hold)},
        {"Open", std::make_shared<OpenBuilder>(&ran)},
        {"Collect", std::make_shared<CollectBuilder>(&seen)},
        {"Throw", std::make_shared<testing::ThrowBuilder>()},
    }));
    auto registered = m->RegisterStateMachineFromJson("W", json);
    EXPECT_TRUE(registered.has_value()) << registered.error().What();
    return m->StartWorkflow("W", ctx ? ctx : NewDefaultContext());
  }

  // A branch definition: one state of the given JSON, then Succeed.
  static std::string Branch(const std::string& comment, const std::string& state) {
    return R"({"Comment":")" + comment + R"(","StartAt":"X","States":{"X":)" + state +
           R"(,"Succeed":{"Type":"Succeed"}}})";
  }

  static std::string Parallel(const std::vector<std::string>& branches, const std::string& extra = "") {
    std::string list;
    for (const auto& b : branches) list += (list.empty() ? "" : ",") + b;
    return R"({"StartAt":"P","States":{"P":{"Type":"Parallel","Next":"After","Branches":[)" + list + "]" + extra +
           R"(},"After":{"Type":"Task","Next":"Recover"},"Recover":{"Type":"Task","Next":"Succeed"},
               "Succeed":{"Type":"Succeed"}}})";
  }

  testing::Rendezvous rendezvous;
  testing::Gate hold, ran;
  Seen seen;
};

TEST_F(BranchesTest, MapRunsTheBranchOncePerElementAtOnce) {
  auto ctx = NewDefaultContext();
  ctx->Set("items", Value(nlohmann::json{"a", "b", "c"}));
  auto results = Run(R"({"StartAt":"M","States":{
      "M":{"Type":"Map","ForEach":"$.items","Variable":"item","Next":"After","Branch":
        {"StartAt":"Meet","States":{"Meet":{"Type":"Meet","Count":3,"Next":"See"},
                                    "See":{"Type":"Collect","Variable":"item","Next":"Succeed"},
                                    "Succeed":{"Type":"Succeed"}}}},
      "After":{"Type":"Task","Next":"Succeed"},"Succeed":{"Type":"Succeed"}}})",
                     ctx);
  ASSERT_THAT(Path(results), ElementsAre("M", "After", "Succeed"));
  const auto& map = results[0];
  ASSERT_EQ(map.Results.size(), 3u);
  for (const auto& element : map.Results) {
    EXPECT_THAT(Path(element), ElementsAre("Meet", "See", "Succeed")) << "all three met: they ran at once";
  }
  EXPECT_THAT(seen.values, UnorderedElementsAre("a", "b", "c"));
}

TEST_F(BranchesTest, MapTakesALiteralArrayAndRefusesOtherValues) {
  auto ctx = NewDefaultContext();
  ctx->Set("text", Value("not a list"));
  const std::string branch = R"({"StartAt":"See","States":{"See":{"Type":"Collect","Variable":"v","Next":"S"},
                                  "S":{"Type":"Succeed"}}})";
  auto literal = Run(R"({"StartAt":"M","States":{"M":{"Type":"Map","ForEach":"[\"x\",\"y\"]","Variable":"v",
      "Next":"S","Branch":)" +
                     branch + R"(},"S":{"Type":"Succeed"}}})");
  EXPECT_EQ(literal[0].Results.size(), 2u);
  EXPECT_THAT(seen.values, UnorderedElementsAre("x", "y"));

  for (const std::string forEach : {"$.text", "$.missing"}) {
    auto refused = Run(R"({"StartAt":"M","States":{"M":{"Type":"Map","ForEach":")" + forEach +
                           R"(","Variable":"v","Next":"S","Branch":)" + branch + R"(},"S":{"Type":"Succeed"}}})",
                       ctx);
    ASSERT_THAT(Path(refused), ElementsAre("M")) << forEach << ": an uncaught error ends the run";
    EXPECT_EQ(refused[0].Error, "expression does nor evaluate to an array") << forEach;
    EXPECT_TRUE(refused[0].Results.empty()) << forEach;
  }
  EXPECT_EQ(seen.values.size(), 2u) << "no element ran";
}

TEST_F(BranchesTest, MapElementFailuresStayInItsResults) {
  auto ctx = NewDefaultContext();
  ctx->Set("items", Value(nlohmann::json{1, 2}));
  auto results = Run(R"({"StartAt":"M","States":{"M":{"Type":"Map","ForEach":"$.items","Variable":"v","Next":"S",
      "Branch":{"StartAt":"F","States":{"F":{"Type":"Fail","Error":"Broken"}}}},"S":{"Type":"Succeed"}}})",
                     ctx);
  ASSERT_THAT(Path(results), ElementsAre("M", "S"));
  EXPECT_EQ(results[0].Error, "");
  for (const auto& element : results[0].Results) EXPECT_EQ(element.back().Error, "Broken");
}

TEST_F(BranchesTest, ParallelBranchesRunAtOnce) {
  auto results = Run(Parallel({Branch("one", R"({"Type":"Meet","Count":2,"Next":"Succeed"})"),
                               Branch("two", R"({"Type":"Meet","Count":2,"Next":"Succeed"})")}));
  ASSERT_THAT(Path(results), ElementsAre("P", "After", "Recover", "Succeed")) << results[0].Fail;
  EXPECT_EQ(results[0].Results.size(), 2u);
}

TEST_F(BranchesTest, ParallelBranchWritesReachTheEnclosingContext) {
  auto ctx = NewDefaultContext();
  Run(Parallel({Branch("one", R"({"Type":"Task","Set":{"one":true},"Next":"Succeed"})"),
                Branch("two", R"({"Type":"Task","Set":{"two":true},"Next":"Succeed"})")}),
      ctx);
  EXPECT_EQ(ctx->Get("one").Bool(), true);
  EXPECT_EQ(ctx->Get("two").Bool(), true);
}

TEST_F(BranchesTest, FailingBranchDecidesTheParallelsOutcome) {
  const std::string ok = Branch("ok", R"({"Type":"Task","Next":"Succeed"})");
  const std::string failX = R"({"Comment":"bad","StartAt":"F","States":{"F":{"Type":"Fail","Error":"X"}}})";
  const std::string failPlain = R"({"Comment":"bad","StartAt":"Fail","States":{"Fail":{"Type":"Fail"}}})";
  const std::string uncaught = Branch("bad", R"({"Type":"Task","Error":"Y","Next":"Succeed"})");
  const std::string catchX = R"(,"Catch":[{"ErrorEquals":["X","Y"],"Next":"Recover"}])";
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> path;
    std::string error, fail;
  };
  const Case cases[] = {
      {"fail state caught by the parallel", Parallel({ok, failX}, catchX), {"P", "Recover", "Succeed"}, "X", ""},
      {"fail state uncaught ends the run", Parallel({ok, failX}), {"P"}, "X", ""},
      {"uncaught branch error", Parallel({uncaught, ok}, catchX), {"P", "Recover", "Succeed"}, "Y", ""},
      {"fail state without a name stops the run",
       Parallel({ok, failPlain}, catchX),
       {"P"},
       "",
       "the state machine reached a Fail state"},
      {"all branches pass", Parallel({ok, ok}), {"P", "After", "Recover", "Succeed"}, "", ""},
  };
  for (const auto& c : cases) {
    auto results = Run(c.json);
    EXPECT_EQ(Path(results), c.path) << c.name;
    ASSERT_FALSE(results.empty()) << c.name;
    EXPECT_EQ(results[0].Error, c.error) << c.name;
    EXPECT_EQ(results[0].Fail, c.fail) << c.name;
  }
}

TEST_F(BranchesTest, HeldBranchHoldsTheRunUntilReleasedWhileOthersFinish) {
  auto run = std::async(std::launch::async, [&] {
    return Run(Parallel({Branch("held", R"({"Type":"Hold","Next":"Succeed"})"),
                         Branch("quick", R"({"Type":"Open","Next":"Succeed"})")}));
  });
  ASSERT_TRUE(ran.Wait()) << "the quick branch never ran";
  EXPECT_NE(run.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the Parallel waits for its held branch";
  hold.Open();
  ASSERT_EQ(run.wait_for(testing::kHangGuard), std::future_status::ready);
  auto results = run.get();
  ASSERT_THAT(Path(results), ElementsAre("P", "After", "Recover", "Succeed"));
  ASSERT_EQ(results[0].Results.size(), 2u);
  EXPECT_LE(results[0].Results[0].back().TimeFinished, results[0].Results[1].back().TimeFinished)
      << "results come in finishing order: the quick branch first";
}

TEST_F(BranchesTest, BranchPanicIsRaisedOnTheCallersThreadAfterEveryBranchEnded) {
  auto ctx = NewDefaultContext();
  EXPECT_THROW(Run(Parallel({Branch("panics", R"({"Type":"Throw"})"),
                             Branch("works", R"({"Type":"Task","Set":{"done":true},"Next":"Succeed"})")}),
                   ctx),
               std::runtime_error);
  EXPECT_EQ(ctx->Get("done").Bool(), true) << "the other branch was joined, not abandoned";
}

}  // namespace
}  // namespace vytrig::workflow
