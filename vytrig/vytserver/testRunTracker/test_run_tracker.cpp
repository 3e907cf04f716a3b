#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::vytserver::testRunTracker {

namespace {

std::string NotStored(const std::string& id) { return "there is no stored test run with unique id '" + id + "'"; }

class testRunTracker : public TestRunTracker {
 public:
  explicit testRunTracker(logger::LoggerPtr logger) : logger_(logger ? std::move(logger) : logger::Default()) {}

  base::Status StoreTestRun(const std::string& uniqueId, TestRunPtr testRun) override {
    {
      std::lock_guard lock(mu_);
      auto [it, fresh] = uniqueIdToTestRunMap_.emplace(uniqueId, std::move(testRun));
      if (!fresh) return base::Fail("a test run already exists with unique id '" + uniqueId + "'");
    }
    for (const auto& hook : startHandlers_) {
      if (auto s = hook(uniqueId); !s) return s;
    }
    return {};
  }

  base::Status DeleteTestRun(const std::string& uniqueId) override {
    {
      std::lock_guard lock(mu_);
      if (!uniqueIdToTestRunMap_.contains(uniqueId)) return base::Fail(NotStored(uniqueId));
    }
    for (const auto& hook : endHandlers_) {
      if (auto s = hook(uniqueId); !s) return s;
    }
    std::lock_guard lock(mu_);
    uniqueIdToTestRunMap_.erase(uniqueId);
    return {};
  }

  base::Result<TestRunPtr> GetTestRun(const std::string& uniqueId) override {
    {
      std::lock_guard lock(mu_);
      auto it = uniqueIdToTestRunMap_.find(uniqueId);
      if (it != uniqueIdToTestRunMap_.end()) return it->second;
    }
    std::string text = NotStored(uniqueId);
    logger_->Error(text);
    return base::Fail(text);
  }

  void RegisterTestRunStartHook(TestRunEventHandler handler, bool suppressErrors) override {
    startHandlers_.push_back(suppressErrors ? makeErrorSuppressorHandler(std::move(handler)) : std::move(handler));
  }
  void RegisterTestRunEndHook(TestRunEventHandler handler, bool suppressErrors) override {
    endHandlers_.push_back(suppressErrors ? makeErrorSuppressorHandler(std::move(handler)) : std::move(handler));
  }

  void SetShouldAllTestRunsStop() override { shouldAllTestRunsStop_.store(true); }
  bool ShouldAllTestRunsStop() const override { return shouldAllTestRunsStop_.load(); }

 private:
  TestRunEventHandler makeErrorSuppressorHandler(TestRunEventHandler hook) {
    return [hook = std::move(hook), log = logger_](const std::string& id) -> base::Status {
      if (auto s = hook(id); !s) log->Error(s.error().What());
      return {};
    };
  }

  std::mutex mu_;  // guards the map only; hooks run outside it
  std::unordered_map<std::string, TestRunPtr> uniqueIdToTestRunMap_;
  logger::LoggerPtr logger_;
  std::vector<TestRunEventHandler> startHandlers_;
  std::vector<TestRunEventHandler> endHandlers_;
  std::atomic<bool> shouldAllTestRunsStop_{false};
};

}  // namespace

std::shared_ptr<TestRunTracker> NewTestRunTracker(logger::LoggerPtr logger) {
  return std::make_shared<testRunTracker>(std::move(logger));
}

}  // namespace vytrig::vytserver::testRunTracker
