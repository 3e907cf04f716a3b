#include "kez-sdk/kez/session/csm_handlers.h"

#include "kez-sdk/kez/csm/reporter.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::session {
namespace {

csm::RequestInfo InfoOf(request::Request& r) {
  csm::RequestInfo i;
  if (r.Operation) i.OperationName = r.Operation->Name;
  i.ServiceID = r.ClientInfo.ServiceID;
  if (r.HTTPRequest) i.UserAgent = r.HTTPRequest->Headers.Get("User-Agent");
  if (r.Config.Region) i.Region = *r.Config.Region;
  i.RequestID = r.RequestID;
  i.RetryCount = r.RetryCount;
  i.MaxRetries = r.Retryer ? r.Retryer->MaxRetries() : 0;
  i.Created = r.Time;
  i.AttemptStart = r.AttemptTime;
  if (r.HTTPResponse) i.StatusCode = r.HTTPResponse->StatusCode;
  if (auto coded = kezerr::As<kezerr::Error>(r.Error)) i.CodedError = std::make_pair(coded->Code(), r.Error->What());
  i.AccessKey = [creds = r.Config.Credentials]() -> std::optional<std::string> {
    if (!creds) return std::nullopt;
    auto [v, err] = creds->Get();
    if (err) return std::nullopt;
    return v.AccessKeyID;
  };
  return i;
}

}  // namespace

void InjectCSMHandlers(request::Handlers& h) {
  h.Complete.PushFrontNamed({"kezcsm.SendAPICallMetric", [](request::Request& r) { csm::SendAPICallMetric(InfoOf(r)); }});
  h.CompleteAttempt.PushFrontNamed(
      {"kezcsm.SendAPICallAttemptMetric", [](request::Request& r) { csm::SendAPICallAttemptMetric(InfoOf(r)); }});
}

}  // namespace kez::session
