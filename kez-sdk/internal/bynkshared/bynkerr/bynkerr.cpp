#include "kez-sdk/internal/bynkshared/bynkerr/bynkerr.h"

#include <fmt/format.h>

namespace kez::internal::bynkshared::bynkerr {

std::string RequestFailure::What() const {
  return kezerr::SprintError(Code(), Message(),
                             fmt::format("status code: {}, request id: {}, host id: {}", StatusCode(), RequestID(),
                                         host_id_),
                             OrigErr());
}

const request::NamedHandler& RequestFailureWrapperHandler() {
  static const request::NamedHandler h{"kezsdk.bynk.errorHandler", [](request::Request& r) {
                                         auto failure = kezerr::AsShared<kezerr::RequestFailure>(r.Error);
                                         if (!failure) return;
                                         std::string host = r.HTTPResponse ? r.HTTPResponse->Headers.Get("X-Vup-Id-2") : "";
                                         r.Error = std::make_shared<RequestFailure>(std::move(failure), std::move(host));
                                       }};
  return h;
}

}  // namespace kez::internal::bynkshared::bynkerr
