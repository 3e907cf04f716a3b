#include "vytrig/state/log_states.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/strings/strings.h"
#include "vytrig/state/decode.h"

namespace vytrig::state {
namespace {

using workflow::ExecutionResult;

std::string FieldValue(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

ExecutionResult LogMessage::Execute(const workflow::ContextPtr&, const workflow::EventBusPtr& bus) const {
  static const std::map<std::string, std::string> levels{{"info", "INFO"},   {"warn", "WARN"},   {"error", "ERROR"},
                                                         {"debug", "DEBUG"}, {"fatal", "FATAL"}, {"panic", "PANIC"}};
  if (auto it = levels.find(base::strings::AsciiLower(Level)); it != levels.end()) {
    workflow::PublishLog(*bus, it->second, Message);
  } else {
    workflow::PublishLog(*bus, "ERROR", "please specify the logging level for PrintMessage state");
  }
  return Continue(End);
}

ExecutionResult SelectGroup::Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr&) const {
  for (const auto& id : TestGroups) ctx->Set(id + "_selected", workflow::Value(true));
  return Continue(End);
}

base::Result<workflow::StatePtr> LogMessageBuilder::FromJson(std::string_view json,
                                                             const workflow::StateFactoryPtr&) const {
  return DecodeState<LogMessage>(json, [](base::jsonio::Reader& r, const nlohmann::json& obj, LogMessage& s) {
    r.Text(obj, "Message", s.Message);
    r.Text(obj, "Level", s.Level);
  });
}

base::Result<workflow::StatePtr> SelectGroupBuilder::FromJson(std::string_view json,
                                                              const workflow::StateFactoryPtr&) const {
  return DecodeState<SelectGroup>(json, [](base::jsonio::Reader& r, const nlohmann::json& obj, SelectGroup& s) {
    r.TextList(obj, "TestGroups", s.TestGroups);
  });
}

void LogSubscriber::Notify(const workflow::EventPtr& event) {
  // The suite's state machines publish nothing but log events.
  auto log = std::dynamic_pointer_cast<const workflow::Log>(event);
  if (!log) return;
  handleLogging(logger::Default(), log->Level, log->Message, log->Fields);
}

void handleLogging(const logger::LoggerPtr& log, const std::string& level, const std::string& message,
                   const std::vector<workflow::LogField>& fields) {
  logger::Fields gathered;
  for (const auto& f : fields) {
    auto same = std::find_if(gathered.begin(), gathered.end(), [&](const auto& g) { return g.name == f.Name; });
    if (same != gathered.end()) {
      same->value = FieldValue(f.Value);
    } else {
      gathered.push_back({f.Name, FieldValue(f.Value)});
    }
  }
  if (level == "INFO") return log->Info(message, gathered);
  if (level == "WARN") return log->Warn(message, gathered);
  if (level == "ERROR") return log->Error(message, gathered);
  if (level == "DEBUG") return log->Debug(message, gathered);
  if (level == "FATAL") log->Fatal(message, gathered);
  if (level == "PANIC") log->Panic(message, gathered);
  logger::Get("test_manager.log")->Debug(fmt::format("log level is not valid, {}", level));
}

}  // namespace vytrig::state
