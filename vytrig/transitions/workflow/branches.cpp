// Map and Parallel: nested definitions run at once, each on a thread that the
// state owns and joins.
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "vytrig/transitions/workflow/builtin_states.h"
#include "vytrig/transitions/workflow/json_text.h"
#include "vytrig/transitions/workflow/manager.h"

namespace vytrig::workflow {
namespace {

using Json = nlohmann::json;
using Job = std::function<std::vector<ExecutionResult>()>;

// Runs every job on a thread of its own and returns their result lists in
// the order the jobs finished, once all have finished. An exception of a job
// (a panic of a state) is raised again here after every thread is joined.
std::vector<std::vector<ExecutionResult>> RunAtOnce(const std::vector<Job>& jobs) {
  std::mutex mu;
  std::vector<std::vector<ExecutionResult>> finished;
  std::exception_ptr failure;
  struct Joiner {
    std::vector<std::thread> threads;
    ~Joiner() {
      for (auto& t : threads) t.join();
    }
  } joiner;
  for (const auto& job : jobs) {
    joiner.threads.emplace_back([&mu, &finished, &failure, &job] {
      std::vector<ExecutionResult> results;
      std::exception_ptr error;
      try {
        results = job();
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mu);
      if (error && !failure) failure = error;
      if (!error) finished.push_back(std::move(results));
    });
  }
  for (auto& t : joiner.threads) t.join();
  joiner.threads.clear();
  if (failure) std::rethrow_exception(failure);
  return finished;
}

// A definition nested in a state object: encoded again and parsed with the
// factory that builds the state.
base::Result<DefinitionPtr> Nested(const Json& value, const StateFactoryPtr& factory) {
  return StateMachineDefinitionFromJSON(value.dump(), factory);
}

}  // namespace

base::Result<Json> findArray(const Context& ctx, const std::string& expression) {
  auto value = ctx.Query(expression);
  if (!value) {
    auto literal = Json::parse(expression, nullptr, false);
    if (!literal.is_discarded() && literal.is_array()) return literal;
  } else if (value->is_array()) {
    return value;
  }
  return base::Fail("expression does nor evaluate to an array");
}

ExecutionResult MapState::Execute(const ContextPtr& ctx, const EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  auto elements = findArray(*ctx, ForEach);
  if (!elements) {
    result.Error = elements.error().What();
    return result;
  }
  std::vector<Job> jobs;
  for (const auto& element : *elements) {
    jobs.push_back([this, ctx, bus, element] {
      return RunDefinition(*Branch, detail::NewWrapperContext(ctx, Variable, Value(element)), bus);
    });
  }
  result.Results = RunAtOnce(jobs);
  return result;
}

ExecutionResult ParallelState::Execute(const ContextPtr& ctx, const EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  std::vector<Job> jobs;
  for (const auto& branch : Branches) {
    jobs.push_back([branch, ctx, bus] { return RunDefinition(*branch, ctx, bus); });
  }
  result.Results = RunAtOnce(jobs);
  // workflowResult: the first branch, in finishing order, that ended failed.
  for (const auto& branch : result.Results) {
    if (EndedInFailure(branch)) {
      result.Error = branch.back().Error;
      result.Fail = branch.back().Fail;
      break;
    }
  }
  return result;
}

base::Result<StatePtr> MapBuilder::FromJson(std::string_view json, const StateFactoryPtr& factory) const {
  auto obj = detail::ObjectOf(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<MapState>();
  const std::string owner = "the map state";
  for (auto [key, field] : {std::pair{"Type", &state->Type}, std::pair{"Next", &state->Next},
                            std::pair{"Variable", &state->Variable}, std::pair{"ForEach", &state->ForEach}}) {
    if (auto s = detail::OptionalText(*obj, key, owner, *field); !s) return base::Fail(s.error());
  }
  if (auto s = detail::OptionalBool(*obj, "End", owner, state->End); !s) return base::Fail(s.error());
  state->factory = factory;
  auto branch = obj->find("Branch");
  if (branch == obj->end()) return base::Fail("map state must have a branch defined");
  auto parsed = Nested(*branch, factory);
  if (!parsed) return base::Fail("map branch definition is incorrect");
  state->Branch = *parsed;
  return state;
}

base::Result<StatePtr> ParallelBuilder::FromJson(std::string_view json, const StateFactoryPtr& factory) const {
  auto obj = detail::ObjectOf(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<ParallelState>();
  const std::string owner = "the parallel state";
  if (auto s = detail::OptionalText(*obj, "Type", owner, state->Type); !s) return base::Fail(s.error());
  if (auto s = detail::OptionalText(*obj, "Next", owner, state->Next); !s) return base::Fail(s.error());
  if (auto s = detail::OptionalBool(*obj, "End", owner, state->End); !s) return base::Fail(s.error());
  state->factory = factory;
  auto branches = obj->find("Branches");
  if (branches == obj->end() || !branches->is_array()) {
    return base::Fail("field Branches of the parallel state must be a list");
  }
  for (const auto& branch : *branches) {
    auto parsed = Nested(branch, factory);
    if (!parsed) return base::Fail(parsed.error());
    state->Branches.push_back(*parsed);
  }
  return state;
}

}  // namespace vytrig::workflow
