#include "tests/support/servicestandins/update_service.h"

namespace tests::support::servicestandins {

UpdateService::UpdateService() {
  server_.SetDefault(scriptedhttp::Reply::Status(
      404, R"({"Success":false,"Message":"the stand-in has no answer for this request"})"));
  server_.SetResponder([this](const scriptedhttp::RecordedRequest& r) -> std::optional<scriptedhttp::Reply> {
    std::string path = r.Target.substr(0, r.Target.find('?'));
    const std::string prefix = "/prod/";
    if (!path.starts_with(prefix)) return std::nullopt;
    std::lock_guard lock(mu_);
    auto it = answers_.find(path.substr(prefix.size()));
    if (it == answers_.end()) return std::nullopt;
    return it->second;
  });
}

void UpdateService::Answer(const std::string& endpoint, scriptedhttp::Reply reply) {
  std::lock_guard lock(mu_);
  answers_[endpoint] = std::move(reply);
}

}  // namespace tests::support::servicestandins
