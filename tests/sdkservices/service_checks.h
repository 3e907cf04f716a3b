// Helpers of the generated clients' tests: a record built in one expression,
// the entries a failed input check collected, a table of REST operations run
// against the scripted server, the expectations on a typed error, and a
// table of waits. Used by one test thread at a time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/private/protocol/shape/exception.h"
#include "tests/support/scriptedhttp/scripted_server.h"
#include "tests/support/servicestandins/signature_check.h"

namespace sdkservices {

template <typename T>
std::shared_ptr<T> Make(std::function<void(T&)> fill) {
  auto r = std::make_shared<T>();
  fill(*r);
  return r;
}

// One record's Validate and the entries it should collect, "message, path."
// one per line ("" when the record is valid).
struct CheckCase {
  std::string name;
  std::shared_ptr<kez::request::Validator> in;
  std::string want;
};

inline void ExpectChecks(const std::vector<CheckCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto err = c.in->Validate();
    std::string lines;
    if (auto params = std::dynamic_pointer_cast<const kez::request::ErrInvalidParams>(err)) {
      for (const auto& e : params->Errs()) lines += (lines.empty() ? "" : "\n") + e->Message();
    } else if (err) {
      lines = "not a parameter error: " + err->What();
    }
    EXPECT_EQ(lines, c.want);
  }
}

// One call of a REST operation: the request it must send (no body and no
// content type when `body` is absent) and the answer it gets; `call` checks
// the decoded answer itself and hands back the call's error.
template <typename C>
struct RestCase {
  std::string op;
  std::function<kez::kezerr::Err(const C&)> call;
  std::string method, target;
  std::optional<std::string> body;
  std::string answer;
};

// Runs the cases in order on the client, each answered with status 200, and
// checks every request as received, signed for `service` with the test keys.
template <typename C>
void ExpectRestCalls(const C& client, tests::support::scriptedhttp::ScriptedServer& server,
                     const std::vector<RestCase<C>>& cases, const std::string& service) {
  namespace srv = tests::support::scriptedhttp;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.op);
    const size_t before = server.Requests().size();
    server.Script({srv::Reply::Status(200, tc.answer).Header("X-Vupn-Requestid", "rid")});
    auto err = tc.call(client);
    ASSERT_EQ(err, nullptr) << err->What();
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), before + 1);
    const auto& r = reqs.back();
    EXPECT_EQ(r.Method, tc.method);
    EXPECT_EQ(r.Target, tc.target);
    if (tc.body) {
      EXPECT_EQ(r.Body, *tc.body);
      EXPECT_EQ(r.Header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(r.Body, "");
      EXPECT_FALSE(r.HasHeader("Content-Type"));
    }
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", service});
    EXPECT_TRUE(st) << st.error().What();
  }
}

// The error is the typed exception of `code`, carrying the message, the
// status and the request id, and no cause.
inline void ExpectException(const kez::kezerr::Err& err, const std::string& code, const std::string& message,
                            int status, const std::string& requestID) {
  auto exc = kez::kezerr::AsShared<kez::protocol::shape::Exception>(err);
  ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
  EXPECT_EQ(exc->Code(), code);
  EXPECT_EQ(exc->Message(), message);
  EXPECT_EQ(exc->OrigErr(), nullptr);
  EXPECT_EQ(exc->StatusCode(), status);
  EXPECT_EQ(exc->RequestID(), requestID);
}

// "code: message" of a coded error, "" for none.
inline std::string CodedText(const kez::kezerr::Err& err) {
  auto coded = kez::kezerr::As<kez::kezerr::Error>(err);
  if (!coded) return err ? "not coded: " + err->What() : "";
  return coded->Code() + ": " + coded->Message();
}

// One wait: the answers its attempts get, the text it ends with ("" when it
// succeeds), its pauses, and the code of its error's cause ("" for none).
struct WaitCase {
  std::string name;
  std::vector<tests::support::scriptedhttp::Reply> replies;
  std::string want;
  size_t pauses;
  std::string cause;
};

// Runs each case through `wait`: one attempt per answer, each request
// checked by `request`, the pauses of `delay` each recorded in `sleeps`.
inline void ExpectWaits(tests::support::scriptedhttp::ScriptedServer& server,
                        std::vector<std::chrono::nanoseconds>& sleeps, const std::vector<WaitCase>& cases,
                        std::chrono::nanoseconds delay, const std::function<kez::kezerr::Err()>& wait,
                        const std::function<void(const tests::support::scriptedhttp::RecordedRequest&)>& request) {
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    sleeps.clear();
    const size_t before = server.Requests().size();
    server.Script(tc.replies);
    auto err = wait();
    EXPECT_EQ(CodedText(err), tc.want);
    EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(tc.pauses, delay));
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size() - before, tc.replies.size());
    for (size_t i = before; i < reqs.size(); ++i) {
      EXPECT_NE(reqs[i].Header("User-Agent").find(" Waiter"), std::string::npos) << reqs[i].Header("User-Agent");
      request(reqs[i]);
    }
    if (auto coded = kez::kezerr::As<kez::kezerr::Error>(err)) {
      EXPECT_EQ(kez::kezerr::CodeOf(coded->OrigErr()), tc.cause);
    }
  }
}

}  // namespace sdkservices
