// Acceptor matching and page tokens over the generated test records, and a
// waiter whose context is cancelled during its wait.
#include <gtest/gtest.h>

#include "kez-sdk/kez/logger.h"
#include "kez-sdk/kez/paging/pagination.h"
#include "kez-sdk/kez/paging/waiter.h"
#include "kez-sdk/service/testsvc/testsvc.h"

namespace {

namespace pg = kez::paging;
using kez::kezutil::Value;

std::unique_ptr<kez::request::Request> WithData(std::shared_ptr<kez::request::Shape> data,
                                                std::shared_ptr<kez::request::Paginator> p = nullptr) {
  kez::client::metadata::ClientInfo info;
  info.Endpoint = "http://127.0.0.1:1";
  auto op = std::make_shared<kez::request::Operation>();
  op->Name = "Op";
  op->Paginator = std::move(p);
  return kez::request::New(kez::Config{}, info, kez::request::Handlers{}, nullptr, op, nullptr, std::move(data));
}

std::shared_ptr<testsvc::ListThingsOutput> Things(std::vector<std::string> names) {
  auto out = std::make_shared<testsvc::ListThingsOutput>();
  auto list = kez::protocol::shape::List<kez::protocol::shape::Ref<testsvc::Owner>>::Empty();
  for (auto& n : names) list.push_back(std::make_shared<testsvc::Owner>(testsvc::Owner().SetName(n)));
  out->SetThings(list);
  return out;
}

TEST(Acceptors, PathModes) {
  struct Case {
    const char* name;
    int matcher;
    std::vector<std::string> names;
    bool want;
  };
  std::vector<Case> cases = {
      {"all_equal", pg::PathAllWaiterMatch, {"ok", "ok"}, true},
      {"one_differs", pg::PathAllWaiterMatch, {"ok", "no"}, false},
      {"path_is_path_all", pg::PathWaiterMatch, {"ok", "no"}, false},
      {"any_equal", pg::PathAnyWaiterMatch, {"no", "ok"}, true},
      {"no_values_all", pg::PathAllWaiterMatch, {}, false},
      {"no_values_any", pg::PathAnyWaiterMatch, {}, false},
      {"path_list_never", pg::PathListWaiterMatch, {"ok"}, false},
  };
  for (auto& c : cases) {
    auto req = WithData(Things(c.names));
    pg::WaiterAcceptor a{pg::SuccessWaiterState, c.matcher, "Things[].Name", Value(std::string("ok"))};
    auto [done, err] = pg::Match(a, "W", nullptr, *req, nullptr);
    EXPECT_EQ(done, c.want) << c.name;
    EXPECT_EQ(err, nullptr) << c.name;
  }
}

TEST(Acceptors, StatesErrorsAndWarnings) {
  auto req = WithData(Things({"x"}));
  auto notFound = kez::kezerr::New("NotFound", "gone", nullptr);
  pg::WaiterAcceptor fail{pg::FailureWaiterState, pg::ErrorWaiterMatch, "", Value(std::string("NotFound"))};
  auto [done, err] = pg::Match(fail, "W", nullptr, *req, notFound);
  EXPECT_TRUE(done);
  EXPECT_EQ(err->What(), "ResourceNotReady: failed waiting for successful resource state\ncaused by: NotFound: gone");
  std::tie(done, err) = pg::Match(fail, "W", nullptr, *req, nullptr);
  EXPECT_FALSE(done) << "no error never matches the error mode";
  pg::WaiterAcceptor retry{pg::RetryWaiterState, pg::ErrorWaiterMatch, "", Value(std::string("NotFound"))};
  std::tie(done, err) = pg::Match(retry, "W", nullptr, *req, notFound);
  EXPECT_FALSE(done);

  std::vector<std::string> lines;
  auto logger = std::make_shared<kez::LoggerFunc>([&](const std::string& l) { lines.push_back(l); });
  pg::WaiterAcceptor odd{pg::SuccessWaiterState, 9, "", Value()};
  std::tie(done, err) = pg::Match(odd, "WaitUntilX", logger, *req, nullptr);
  pg::WaiterAcceptor oddState{7, pg::ErrorWaiterMatch, "", Value(std::string("NotFound"))};
  std::tie(done, err) = pg::Match(oddState, "WaitUntilX", logger, *req, notFound);
  EXPECT_FALSE(done);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("WARNING: Waiter WaitUntilX encountered unexpected matcher: unknown waiter match mode"), std::string::npos);
  EXPECT_NE(lines[1].find("WARNING: Waiter WaitUntilX encountered unexpected state: unknown waiter state"), std::string::npos);
}

TEST(PageTokens, TruncationAndMissingTokens) {
  auto p = std::make_shared<kez::request::Paginator>();
  p->OutputTokens = {"NextToken"};
  auto out = std::make_shared<testsvc::ListThingsOutput>();
  EXPECT_TRUE(pg::NextPageTokens(*WithData(out, p)).empty());
  out->SetNextToken("");
  EXPECT_TRUE(pg::NextPageTokens(*WithData(out, p)).empty()) << "an empty token is no token";

  auto two = std::make_shared<kez::request::Paginator>();
  two->OutputTokens = {"NextToken", "Things[-1].Name"};
  auto page = Things({"a", "last"});
  auto toks = pg::NextPageTokens(*WithData(page, two));
  ASSERT_EQ(toks.size(), 2u);
  EXPECT_TRUE(toks[0].IsNull());
  EXPECT_EQ(toks[1].AsString(), "last");

  auto trunc = std::make_shared<kez::request::Paginator>();
  trunc->OutputTokens = {"Things[-1].Name"};
  trunc->TruncationToken = "Things[0].Name == 'more'";
  EXPECT_TRUE(pg::NextPageTokens(*WithData(Things({"stop", "x"}), trunc)).empty());
  EXPECT_EQ(pg::NextPageTokens(*WithData(Things({"more", "x"}), trunc)).size(), 1u);
}

TEST(Waiting, CancelledContextEndsTheWait) {
  pg::Waiter w;
  w.Name = "WaitUntilX";
  w.MaxAttempts = 5;
  w.Delay = pg::ConstantWaiterDelay(std::chrono::hours(1));
  int polls = 0;
  w.NewRequest = [&](const std::vector<kez::request::Option>&) -> std::pair<std::unique_ptr<kez::request::Request>, kez::kezerr::Err> {
    ++polls;
    auto r = WithData(Things({}));
    r->Handlers.Send.PushBack([](kez::request::Request& req) { req.Error = kez::kezerr::New("NotFound", "x", nullptr); });
    return {std::move(r), nullptr};
  };
  auto [ctx, cancel] = kez::platform::Context::WithCancel(kez::platform::Context::Background());
  cancel();
  auto err = w.WaitWithContext(ctx);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "RequestCanceled");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "waiter context canceled");
  EXPECT_EQ(polls, 1);

  w.MaxAttempts = 1;
  polls = 0;
  err = w.WaitWithContext(kez::platform::Context::Background());
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "exceeded wait attempts");
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(pg::WaiterStateString(2), "retry");
  EXPECT_EQ(pg::WaiterMatchModeString(3), "pathList");
}

}  // namespace
