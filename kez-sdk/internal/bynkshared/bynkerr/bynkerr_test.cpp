#include "kez-sdk/internal/bynkshared/bynkerr/bynkerr.h"

#include <gtest/gtest.h>

namespace kez::internal::bynkshared::bynkerr {
namespace {

std::unique_ptr<request::Request> Failed(kezerr::Err err, bool response) {
  client::metadata::ClientInfo info;
  info.Endpoint = "https://bynk.example";
  auto r = request::New(kez::Config{}, info, request::Handlers{}, nullptr, std::make_shared<request::Operation>(), nullptr,
                        nullptr);
  r->Error = std::move(err);
  if (response) {
    r->HTTPResponse = std::make_shared<transport::HTTPResponse>();
    r->HTTPResponse->Headers.Add("x-vup-id-2", "H");
  }
  return r;
}

TEST(RequestFailureWrapper, AddsTheHostID) {
  const auto& h = RequestFailureWrapperHandler();
  EXPECT_EQ(h.Name, "kezsdk.bynk.errorHandler");
  auto r = Failed(kezerr::NewRequestFailure(kezerr::New("AccessDenied", "Access Denied", kezerr::Plain("why")), 403, "R"),
                  true);
  h.Fn(*r);
  auto* f = kezerr::As<RequestFailure>(r->Error);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->HostID(), "H");
  EXPECT_EQ(f->Code(), "AccessDenied");
  EXPECT_EQ(f->StatusCode(), 403);
  EXPECT_EQ(f->RequestID(), "R");
  EXPECT_EQ(f->What(), "AccessDenied: Access Denied\n\tstatus code: 403, request id: R, host id: H\ncaused by: why");
  EXPECT_EQ(f->String(), f->What());

  auto noResponse = Failed(kezerr::NewRequestFailure(kezerr::New("C", "m", nullptr), 500, ""), false);
  h.Fn(*noResponse);
  EXPECT_EQ(kezerr::As<RequestFailure>(noResponse->Error)->HostID(), "");

  auto plain = kezerr::New("SerializationError", "not a request failure", nullptr);
  auto other = Failed(plain, true);
  h.Fn(*other);
  EXPECT_EQ(other->Error, plain) << "other errors are left as they are";
  auto none = Failed(nullptr, true);
  h.Fn(*none);
  EXPECT_EQ(none->Error, nullptr);
}

}  // namespace
}  // namespace kez::internal::bynkshared::bynkerr
