// The suite's logging and group-selection states and the subscriber that
// writes the state machine's log events to the runner's log. LogMessage
// publishes a message at the level its definition names; SelectGroup marks
// groups as selected in the context. States are immutable once built; the
// subscriber may be called from several branch threads at once.
#pragma once

#include <string>
#include <vector>

#include "vytrig/logger/logger.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

struct LogMessage : workflow::State, workflow::NextState {
  std::string Type;
  std::string Message;
  std::string Level;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct SelectGroup : workflow::State, workflow::NextState {
  std::string Type;
  std::vector<std::string> TestGroups;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct LogMessageBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

struct SelectGroupBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

// Writes every Log event through the runner's default logger.
class LogSubscriber : public workflow::Subscriber {
 public:
  void Notify(const workflow::EventPtr& event) override;
};

// One log line at the level named in capitals; "FATAL" then ends the process
// with status 1 and "PANIC" raises the runner's panic. Fields of one name:
// the later value wins.
void handleLogging(const logger::LoggerPtr& log, const std::string& level, const std::string& message,
                   const std::vector<workflow::LogField>& fields);

}  // namespace vytrig::state
