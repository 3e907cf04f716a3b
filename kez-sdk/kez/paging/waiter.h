// Polling an operation until a resource reaches a state: after each poll an
// ordered table of acceptors compares the response, its status or its error
// and ends the wait in success or failure or lets it go on, with a delay
// between polls and a cap on their number. A Waiter is a value used by one
// thread for one wait.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/kezutil/kezutil.h"
#include "kez-sdk/kez/logger.h"
#include "kez-sdk/kez/paging/waiter_option.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::paging {

enum WaiterState : int { SuccessWaiterState = 0, FailureWaiterState = 1, RetryWaiterState = 2 };
enum WaiterMatchMode : int {
  PathAllWaiterMatch = 0,
  PathWaiterMatch = 1,
  PathAnyWaiterMatch = 2,
  PathListWaiterMatch = 3,
  StatusWaiterMatch = 4,
  ErrorWaiterMatch = 5,
};
std::string WaiterStateString(int s);
std::string WaiterMatchModeString(int m);

struct WaiterAcceptor {
  int State = SuccessWaiterState;
  int Matcher = PathWaiterMatch;
  std::string Argument;
  kezutil::Value Expected;  // any value for paths, an integer for status, a text for error
};

using WaiterDelay = std::function<std::chrono::nanoseconds(int attempt)>;
WaiterDelay ConstantWaiterDelay(std::chrono::nanoseconds d);

struct Waiter {
  std::string Name;
  std::vector<WaiterAcceptor> Acceptors;
  LoggerPtr Logger;
  int MaxAttempts = 0;
  WaiterDelay Delay;
  std::vector<request::Option> RequestOptions;
  std::function<std::pair<std::unique_ptr<request::Request>, kezerr::Err>(const std::vector<request::Option>&)>
      NewRequest;
  std::function<kezerr::Err(const platform::Context&, std::chrono::nanoseconds)> SleepWithContext;

  void ApplyOptions(const std::vector<WaiterOption>& opts);
  // None on success, else the error that ended the wait.
  kezerr::Err WaitWithContext(const platform::Context& ctx);
};

// Whether the acceptor ends the wait, and the error to end it with.
std::pair<bool, kezerr::Err> Match(const WaiterAcceptor& a, const std::string& name, const LoggerPtr& logger,
                                   const request::Request& req, const kezerr::Err& err);

// Waiter options.
WaiterOption WithWaiterMaxAttempts(int n);
WaiterOption WithWaiterDelay(WaiterDelay d);
WaiterOption WithWaiterLogger(LoggerPtr l);
WaiterOption WithWaiterRequestOptions(std::vector<request::Option> opts);

}  // namespace kez::paging
