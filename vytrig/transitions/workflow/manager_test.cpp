// Runs of whole definitions: the order of states, catches, how a run ends,
// contexts and the event bus.
#include "vytrig/transitions/workflow/manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::workflow {
namespace {

using ::testing::ElementsAre;
using testing::Path;

ManagerPtr Manager() {
  return NewWorkflowManager(NewStateFactory({{"Task", std::make_shared<testing::TaskBuilder>()}}));
}

std::vector<ExecutionResult> RunMachine(const std::string& json, ContextPtr ctx = nullptr) {
  auto m = Manager();
  auto registered = m->RegisterStateMachineFromJson("W", json);
  EXPECT_TRUE(registered.has_value()) << registered.error().What();
  return m->StartWorkflow("W", std::move(ctx));
}

TEST(ManagerTest, RunsStatesInOrderAndStampsEachResult) {
  auto results = RunMachine(R"({"StartAt":"A","States":{
      "A":{"Type":"Task","Next":"B"},"B":{"Type":"Task","Next":"C"},"C":{"Type":"Task","Next":"S","End":true},
      "S":{"Type":"Succeed"}}})");
  ASSERT_THAT(Path(results), ElementsAre("A", "B", "C")) << "End stops the run";
  for (const auto& r : results) EXPECT_LE(r.TimeStart, r.TimeFinished) << r.TaskId;
}

struct Ending {
  const char* name;
  const char* states;  // the "States" object; the run starts at "A"
  std::vector<std::string> path;
  std::string lastNext;
};

TEST(ManagerTest, CatchesAndFailuresDecideWhereTheRunGoes) {
  const Ending cases[] = {
      {"fail state caught by its exact name",
       R"({"A":{"Type":"Fail","Error":"X","Catch":[{"ErrorEquals":["Y","X"],"Next":"R"}]},
           "R":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A", "R", "S"},
       ""},
      {"catch names are case-sensitive",
       R"({"A":{"Type":"Fail","Error":"X","Catch":[{"ErrorEquals":["x"],"Next":"R"}]},
           "R":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A"},
       ""},
      {"first matching catch wins",
       R"({"A":{"Type":"Task","Next":"S","Error":"E","Catch":[{"ErrorEquals":["E"],"Next":"R1"},
           {"ErrorEquals":["E"],"Next":"R2"}]},
           "R1":{"Type":"Task","Next":"S"},"R2":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A", "R1", "S"},
       ""},
      {"an uncaught error ends the run instead of going on at Next",
       R"({"A":{"Type":"Task","Next":"B","Error":"E","Catch":[{"ErrorEquals":["Other"],"Next":"B"}]},
           "B":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A"},
       "B"},
      {"a caught error goes on even when the state says End",
       R"({"A":{"Type":"Task","Next":"S","End":true,"Error":"E","Catch":[{"ErrorEquals":["E"],"Next":"B"}]},
           "B":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A", "B", "S"},
       ""},
      {"a Fail stops the run after recording the catch target",
       R"({"A":{"Type":"Task","Next":"S","Error":"E","Fail":"broken","Catch":[{"ErrorEquals":["E"],"Next":"B"}]},
           "B":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}})",
       {"A"},
       "B"},
  };
  for (const auto& c : cases) {
    auto results = RunMachine(std::string(R"({"StartAt":"A","States":)") + c.states + "}");
    EXPECT_EQ(Path(results), c.path) << c.name;
    if (!results.empty()) {
      EXPECT_EQ(results.back().Next, c.lastNext) << c.name;
    }
  }
}

TEST(ManagerTest, EndedInFailureReadsTheLastResult) {
  auto ok = RunMachine(R"({"StartAt":"A","States":{"A":{"Type":"Task","Next":"S"},"S":{"Type":"Succeed"}}})");
  EXPECT_FALSE(EndedInFailure(ok));
  auto uncaught =
      RunMachine(R"({"StartAt":"A","States":{"A":{"Type":"Task","Next":"S","Error":"E"},"S":{"Type":"Succeed"}}})");
  EXPECT_TRUE(EndedInFailure(uncaught));
  auto failState = RunMachine(R"({"StartAt":"A","States":{"A":{"Type":"Task","Next":"Fail"},"Fail":{"Type":"Fail"}}})");
  ASSERT_THAT(Path(failState), ElementsAre("A", "Fail"));
  EXPECT_TRUE(EndedInFailure(failState)) << "a Fail state without an error name still fails its run";
  EXPECT_EQ(failState.back().Fail, "the state machine reached a Fail state");
  EXPECT_FALSE(EndedInFailure({}));
}

TEST(ManagerTest, RunWithoutContextStartsFromAnEmptyOne) {
  auto m = Manager();
  ASSERT_TRUE(m->RegisterStateMachineFromJson(
      "W", R"({"StartAt":"C","States":{"C":{"Type":"Choice","Choices":[{"Expression":"{{$.x}} == 1","Next":"S"}],
                "Default":"D","FallthroughOnError":true},"S":{"Type":"Succeed"},"D":{"Type":"Succeed"}}})"));
  EXPECT_THAT(Path(m->StartWorkflow("W")), ElementsAre("C", "D"));
  EXPECT_TRUE(m->StartWorkflow("unknown").empty());
}

TEST(ManagerTest, InvalidDefinitionReplacesAValidOneWithNothing) {
  auto m = Manager();
  ASSERT_TRUE(m->RegisterStateMachineFromJson("W", R"({"StartAt":"S","States":{"S":{"Type":"Succeed"}}})"));
  auto again = m->RegisterStateMachineFromJson("W", R"({"States":{}})");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().What(), "field StartAt is required");
  EXPECT_TRUE(m->StartWorkflow("W").empty());
}

TEST(ContextTest, QuerySeesJsonFormsAndGetTheStoredObject) {
  struct Record {
    std::string id;
  };
  auto ctx = NewDefaultContext();
  auto record = std::make_shared<Record>(Record{"r1"});
  ctx->Set("record", Value::Object(record, [](const Record& r) { return nlohmann::json{{"id", r.id}}; }));
  ctx->Set("service", Value::Object(std::make_shared<int>(7)));
  ctx->Set("n", Value(nlohmann::json(2.5)));
  ctx->Set("list", Value(nlohmann::json{1, 2}));

  EXPECT_EQ(ctx->Get("record").As<Record>(), record) << "the object itself, not a copy";
  EXPECT_EQ(*ctx->Query("$.record.id"), "r1");
  record->id = "changed";
  EXPECT_EQ(*ctx->Query("$.record.id"), "changed") << "queries read the object as it is now";
  EXPECT_EQ(*ctx->Query("$.n"), 2.5);
  EXPECT_FALSE(ctx->Query("$.service").has_value()) << "an object without a JSON form is invisible to queries";
  EXPECT_EQ(*ctx->Query("$"), (nlohmann::json{{"list", {1, 2}}, {"n", 2.5}, {"record", {{"id", "changed"}}}}));
  EXPECT_FALSE(ctx->Query("$.missing").has_value());
  EXPECT_FALSE(ctx->Query("no dollar").has_value());
  EXPECT_TRUE(ctx->Get("missing").Empty());
  EXPECT_EQ(ctx->Get("record").As<int>(), nullptr) << "a fetch by the wrong type finds nothing";
}

TEST(ContextTest, ConvertToStringTakesScalarsOnly) {
  const std::pair<nlohmann::json, std::string> ok[] = {
      {"abc", "abc"},
      {true, "true"},
      {false, "false"},
      {42, "42"},
      {-7, "-7"},
      {2.5, "2.5"},
      {1e21, "1000000000000000000000"},
  };
  for (const auto& [v, want] : ok) EXPECT_EQ(*ConvertToString(v), want) << v.dump();
  for (const auto& v : {nlohmann::json::array({1}), nlohmann::json::object(), nlohmann::json()}) {
    auto r = ConvertToString(v);
    ASSERT_FALSE(r.has_value()) << v.dump();
    EXPECT_EQ(r.error().What(), "Type not supported ");
  }
}

TEST(ContextTest, WrapperShowsItsElementToGetAloneAndWritesThrough) {
  auto outer = NewDefaultContext();
  outer->Set("shared", Value(true));
  auto wrapped = detail::NewWrapperContext(outer, "item", Value("element"));
  EXPECT_EQ(*wrapped->Get("item").Json(), "element");
  EXPECT_FALSE(wrapped->Query("$.item").has_value()) << "queries see the enclosing context only";
  EXPECT_EQ(wrapped->Get("shared").Bool(), true);
  wrapped->Set("written", Value(false));
  EXPECT_EQ(outer->Get("written").Bool(), false);
}

TEST(EventBusTest, SynchronousSubscriberIsCalledBeforePublishReturns) {
  auto bus = NewLocalEventBus();
  auto sync = std::make_shared<testing::RecordingSubscriber>();
  auto async = std::make_shared<testing::RecordingSubscriber>();
  bus->Subscribe(kLogEvent, sync, true);
  bus->Subscribe(kLogEvent, async, false);
  bus->Subscribe("OTHER", sync, true);
  PublishLog(*bus, "INFO", "hello", {{"k", "v"}});
  ASSERT_EQ(sync->Logs().size(), 1u);
  EXPECT_EQ(sync->Logs()[0].Message, "hello");
  EXPECT_EQ(sync->Logs()[0].Fields[0].Name, "k");
  bus.reset();  // joins the asynchronous subscriber's threads
  ASSERT_EQ(async->Logs().size(), 1u);
  EXPECT_EQ(async->Logs()[0].Level, "INFO");
}

TEST(EventBusTest, ManagerSubscribersHearTheRunsLogs) {
  auto m = Manager();
  ASSERT_TRUE(m->RegisterStateMachineFromJson(
      "W", R"({"StartAt":"A","States":{"A":{"Type":"Task","Say":"from A","Next":"S"},"S":{"Type":"Succeed"}}})"));
  auto heard = std::make_shared<testing::RecordingSubscriber>();
  m->Subscribe(heard, "W", kLogEvent, true);
  m->StartWorkflow("W");
  ASSERT_EQ(heard->Logs().size(), 1u);
  EXPECT_EQ(heard->Logs()[0].Message, "from A");
}

}  // namespace
}  // namespace vytrig::workflow
