// LogMessage, SelectGroup and the log subscriber.
#include "vytrig/state/log_states.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/builders.h"
#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::state {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LogStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { logger::ResetForTesting(); }
  void TearDown() override { logger::ResetForTesting(); }

  std::vector<workflow::Log> Publish(const std::string& stateJson) {
    auto state = LogMessageBuilder().FromJson(stateJson, nullptr);
    EXPECT_TRUE(state.has_value()) << state.error().What();
    auto bus = workflow::NewLocalEventBus();
    auto heard = std::make_shared<workflow::testing::RecordingSubscriber>();
    bus->Subscribe(workflow::kLogEvent, heard, true);
    auto result = (*state)->Execute(workflow::NewDefaultContext(), bus);
    EXPECT_EQ(result.Next, "N");
    EXPECT_EQ(result.Error, "");
    return heard->Logs();
  }
};

TEST_F(LogStatesTest, LogMessagePublishesAtItsLevel) {
  const std::pair<std::string, std::string> levels[] = {
      {"Info", "INFO"},   {"warn", "WARN"},   {"ERROR", "ERROR"},
      {"debug", "DEBUG"}, {"fatal", "FATAL"}, {"Panic", "PANIC"},
  };
  for (const auto& [given, want] : levels) {
    auto logs = Publish(R"({"Type":"LogMessage","level":")" + given + R"(","message":"hello","Next":"N"})");
    ASSERT_EQ(logs.size(), 1u) << given;
    EXPECT_EQ(logs[0].Level, want) << given;
    EXPECT_EQ(logs[0].Message, "hello") << given;
    EXPECT_TRUE(logs[0].Fields.empty()) << given;
  }
  for (const std::string given : {"warning", "trace", ""}) {
    auto logs = Publish(R"({"Type":"LogMessage","Level":")" + given + R"(","Message":"hello","Next":"N"})");
    ASSERT_EQ(logs.size(), 1u) << given;
    EXPECT_EQ(logs[0].Level, "ERROR") << given;
    EXPECT_EQ(logs[0].Message, "please specify the logging level for PrintMessage state") << given;
  }
}

TEST_F(LogStatesTest, SelectedGroupsCanBeTestedByAChoice) {
  auto m = workflow::NewWorkflowManager(workflow::NewStateFactory(SuiteStateBuilders()));
  ASSERT_TRUE(m->RegisterStateMachineFromJson("W", R"({"StartAt":"Sel","States":{
      "Sel":{"Type":"SelectGroup","TestGroups":["a","b"],"Next":"C"},
      "C":{"Type":"Choice","Default":"No","Choices":[
        {"Expression":"{{$.a_selected}} && {{$.b_selected}}","Next":"Yes"}]},
      "Yes":{"Type":"Succeed"},"No":{"Type":"Succeed"}}})"));
  auto ctx = workflow::NewDefaultContext();
  auto results = m->StartWorkflow("W", ctx);
  EXPECT_EQ(workflow::testing::Path(results), (std::vector<std::string>{"Sel", "C", "Yes"}));
  EXPECT_EQ(ctx->Get("a_selected").Bool(), true);
  EXPECT_TRUE(ctx->Get("c_selected").Empty());
}

TEST_F(LogStatesTest, HandleLoggingWritesAtTheNamedLevel) {
  auto sink = std::make_shared<logger::MemorySink>();
  auto log = std::make_shared<logger::Logger>("t", sink, logger::Level::Debug);
  auto managerSink = std::make_shared<logger::MemorySink>();
  logger::CreateTextLogger("test_manager.log", managerSink, logger::Level::Debug);
  handleLogging(log, "INFO", "one", {{"id", "x"}, {"n", 3}, {"id", "y"}});
  handleLogging(log, "WARN", "two", {});
  handleLogging(log, "ERROR", "three", {});
  handleLogging(log, "DEBUG", "four", {});
  handleLogging(log, "NOTICE", "five", {});
  const std::string text = sink->Text();
  EXPECT_THAT(text, HasSubstr("[INFO] "));
  EXPECT_THAT(text, HasSubstr("one id=y n=3\n")) << "the later field of one name wins, in the first one's place";
  EXPECT_THAT(text, HasSubstr("[WARNING] "));
  EXPECT_THAT(text, HasSubstr("[ERROR] "));
  EXPECT_THAT(text, HasSubstr("[DEBUG] "));
  EXPECT_THAT(text, Not(HasSubstr("five")));
  EXPECT_THAT(managerSink->Text(), HasSubstr("[DEBUG] "));
  EXPECT_THAT(managerSink->Text(), HasSubstr("log level is not valid, NOTICE"));
}

TEST_F(LogStatesTest, PanicLevelRaisesTheRunnersPanic) {
  auto log = std::make_shared<logger::Logger>("t", std::make_shared<logger::MemorySink>(), logger::Level::Debug);
  EXPECT_THROW(handleLogging(log, "PANIC", "bad", {}), logger::LoggedPanic);
}

TEST_F(LogStatesTest, FatalLevelEndsTheProcessWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto m = workflow::NewWorkflowManager(workflow::NewStateFactory(SuiteStateBuilders()));
  ASSERT_TRUE(m->RegisterStateMachineFromJson("W", R"({"StartAt":"L","States":{
      "L":{"Type":"LogMessage","Level":"fatal","Message":"cannot go on","Next":"S"},"S":{"Type":"Succeed"}}})"));
  m->Subscribe(std::make_shared<LogSubscriber>(), "W", workflow::kLogEvent, true);
  EXPECT_EXIT(
      {
        logger::SetDefaultLogger(logger::StderrSink());
        m->StartWorkflow("W");
      },
      ::testing::ExitedWithCode(1), "cannot go on");
}

}  // namespace
}  // namespace vytrig::state
