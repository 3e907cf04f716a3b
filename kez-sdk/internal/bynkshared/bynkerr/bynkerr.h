// The object-storage client's request failure, which also carries the host
// id the service answered with, and the named step that installs it in
// place of a plain request failure. Values are immutable; the handler runs
// on the request's thread.
#pragma once

#include <memory>
#include <string>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::internal::bynkshared::bynkerr {

class RequestFailure final : public kezerr::RequestFailure {
 public:
  RequestFailure(std::shared_ptr<const kezerr::RequestFailure> failure, std::string host_id)
      : failure_(std::move(failure)), host_id_(std::move(host_id)) {}

  std::string Code() const override { return failure_->Code(); }
  std::string Message() const override { return failure_->Message(); }
  kezerr::Err OrigErr() const override { return failure_->OrigErr(); }
  int StatusCode() const override { return failure_->StatusCode(); }
  std::string RequestID() const override { return failure_->RequestID(); }
  const std::string& HostID() const { return host_id_; }
  // Code and message, then "status code: ..., request id: ..., host id: ...",
  // then the cause.
  std::string What() const override;
  std::string String() const { return What(); }

 private:
  std::shared_ptr<const kezerr::RequestFailure> failure_;
  std::string host_id_;
};

// "kezsdk.bynk.errorHandler": a request failure becomes a RequestFailure
// with the host id of the "X-Vup-Id-2" response header; other errors stay.
const request::NamedHandler& RequestFailureWrapperHandler();

}  // namespace kez::internal::bynkshared::bynkerr
