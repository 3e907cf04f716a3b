#include "kez-sdk/kez/paging/waiter.h"

#include <fmt/format.h>

#include "kez-sdk/kez/body.h"

namespace kez::paging {

namespace sh = protocol::shape;

namespace {

void WaiterLogf(const LoggerPtr& logger, const std::string& text) {
  if (logger) logger->Log(text);
}

}  // namespace

std::string WaiterStateString(int s) {
  switch (s) {
    case SuccessWaiterState: return "success";
    case FailureWaiterState: return "failure";
    case RetryWaiterState: return "retry";
    default: return "unknown waiter state";
  }
}

std::string WaiterMatchModeString(int m) {
  switch (m) {
    case PathAllWaiterMatch: return "pathAll";
    case PathWaiterMatch: return "path";
    case PathAnyWaiterMatch: return "pathAny";
    case PathListWaiterMatch: return "pathList";
    case StatusWaiterMatch: return "status";
    case ErrorWaiterMatch: return "error";
    default: return "unknown waiter match mode";
  }
}

WaiterDelay ConstantWaiterDelay(std::chrono::nanoseconds d) {
  return [d](int) { return d; };
}

void Waiter::ApplyOptions(const std::vector<WaiterOption>& opts) {
  for (auto& o : opts) o(*this);
}

std::pair<bool, kezerr::Err> Match(const WaiterAcceptor& a, const std::string& name, const LoggerPtr& logger,
                                   const request::Request& req, const kezerr::Err& err) {
  bool matched = false;
  switch (a.Matcher) {
    case PathAllWaiterMatch:
    case PathWaiterMatch:
    case PathAnyWaiterMatch: {
      auto* data = dynamic_cast<const sh::Record*>(req.Data.get());
      if (!data) break;
      auto vals = kezutil::ValuesAtPath(*data, a.Argument);
      if (!vals || vals->empty()) break;
      if (a.Matcher == PathAnyWaiterMatch) {
        for (auto& v : *vals) matched = matched || kezutil::DeepEqual(v, a.Expected);
      } else {
        matched = true;
        for (auto& v : *vals) matched = matched && kezutil::DeepEqual(v, a.Expected);
      }
      break;
    }
    case StatusWaiterMatch:
      matched = req.HTTPResponse && a.Expected.IsInt() && req.HTTPResponse->StatusCode == a.Expected.AsInt();
      break;
    case ErrorWaiterMatch: {
      auto* coded = kezerr::As<kezerr::Error>(err);
      matched = coded && a.Expected.IsString() && coded->Code() == a.Expected.AsString();
      break;
    }
    case PathListWaiterMatch: break;  // named and printable, but no rule matches with it
    default:
      WaiterLogf(logger, fmt::format("WARNING: Waiter {} encountered unexpected matcher: {}", name,
                                     WaiterMatchModeString(a.Matcher)));
      break;
  }
  if (!matched) return {false, nullptr};
  switch (a.State) {
    case SuccessWaiterState: return {true, nullptr};
    case FailureWaiterState:
      return {true, kezerr::New("ResourceNotReady", "failed waiting for successful resource state", err)};
    case RetryWaiterState: return {false, nullptr};
    default:
      WaiterLogf(logger, fmt::format("WARNING: Waiter {} encountered unexpected state: {}", name,
                                     WaiterStateString(a.State)));
      return {false, nullptr};
  }
}

kezerr::Err Waiter::WaitWithContext(const platform::Context& ctx) {
  for (int attempt = 1;; ++attempt) {
    auto [req, err] = NewRequest(RequestOptions);
    if (err) {
      WaiterLogf(Logger, "unable to create request " + err->What());
      return err;
    }
    req->Handlers.Build.PushBack(request::MakeAddToUserAgentFreeFormHandler("Waiter"));
    kezerr::Err sendErr = req->Send();
    for (auto& a : Acceptors) {
      auto [done, e] = Match(a, Name, Logger, *req, sendErr);
      if (done) return e;
    }
    if (attempt == MaxAttempts) return kezerr::New("ResourceNotReady", "exceeded wait attempts", nullptr);
    auto delay = Delay ? Delay(attempt) : std::chrono::nanoseconds(0);
    if (req->Config.SleepDelay) {
      req->Config.SleepDelay(delay);
    } else {
      auto sleep = SleepWithContext ? SleepWithContext : kez::SleepWithContext;
      if (auto e = sleep(ctx, delay)) return kezerr::New("RequestCanceled", "waiter context canceled", e);
    }
  }
}

WaiterOption WithWaiterMaxAttempts(int n) {
  return [n](Waiter& w) { w.MaxAttempts = n; };
}
WaiterOption WithWaiterDelay(WaiterDelay d) {
  return [d](Waiter& w) { w.Delay = d; };
}
WaiterOption WithWaiterLogger(LoggerPtr l) {
  return [l](Waiter& w) { w.Logger = l; };
}
WaiterOption WithWaiterRequestOptions(std::vector<request::Option> opts) {
  return [opts](Waiter& w) { w.RequestOptions.insert(w.RequestOptions.end(), opts.begin(), opts.end()); };
}

}  // namespace kez::paging
