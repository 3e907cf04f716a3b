// sendResult: takes the verdict a test-case process reports for one test
// case, fills in what it left out, refuses malformed and repeated verdicts
// and hands it to the runner's reporters. In debug mode the verdict is only
// logged. Read-only after construction; serves many requests at once.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/clock/clock.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"
#include "vytrig/vytserver/runtypes/test_result.h"

namespace vytrig::vytserver::handlers::sendResultHandler::v1 {

struct SendResultRequest : common::v1::types::RequestBase {
  runtypes::TestResult TestResult;  // "testResult"
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

// "data" is the empty object on success.
struct SendResultResponseWrapper : common::v1::types::ResponseBase {
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

struct Session : vytrig::common::httprest::HttpSessionBase {
  testRunTracker::TestRunPtr testRun;
  bool ignoreTestResult = false;
};

class Handler : public common::v1::operation::Operation<SendResultRequest, Session> {
 public:
  // `results` stands for the test-level and the suite reporters; `clock` is
  // the one a zero duration is measured with (the default clock when null).
  Handler(const std::shared_ptr<config::ServerConfig>& serverConfig, std::shared_ptr<runtypes::ResultCollector> results,
          base::clock::Clock* clock = nullptr);

 protected:
  base::Status Validate(Session& s, SendResultRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, SendResultRequest& r) override;

 private:
  base::Status shouldIgnoreTestResult(Session& s, const runtypes::TestResult& result) const;

  std::shared_ptr<runtypes::ResultCollector> results_;
  base::clock::Clock& clock_;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::sendResultHandler::v1
