// Generated clients of the test models on the wire: requests as the
// loopback server receives them, responses and service errors decoded,
// pages walked and waiters driven with a recording sleeper.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/kez/paging/request_pages.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/service/testrpc/testrpc.h"
#include "kez-sdk/service/testsvc/testsvc.h"
#include "tests/sdkgen/wire_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;

sh::List<std::optional<std::string>> Texts(std::vector<std::optional<std::string>> v) {
  return sh::List<std::optional<std::string>>(std::move(v));
}

TEST_F(Wire, RestJsonRequestAndResponseAreExact) {
  server.Script({srv::Reply::Status(201, R"({"count":1e3,"created":1.5,"data":"AQI=","enabled":true,)"
                                         R"("items":[{"Id":1},null],"matrix":[["x"],[]],"owner":{"Name":"n"},)"
                                         R"("ownersByName":{"k":{"Id":4}},"ratio":"infinity",)"
                                         R"("updated":"2023-04-01T10:20:30.5Z","attributes":"{\"b\":2}","unknown":5})")
                     .Header("ETag", "\"e1\"")
                     .Header("X-Vup-Size", "42")
                     .Header("X-Vup-Meta-Color", "red")
                     .Header("X-Vupn-Requestid", "rid1")});
  testsvc::Client c(Cfg());
  auto in = std::make_shared<testsvc::PutThingInput>();
  sh::TimePoint t(std::chrono::milliseconds(1680344430500));
  in->SetBucket("my bucket/x").SetKey("a b/c").SetFilter(Texts({"f1", "f2"})).SetVersion(3).SetSince(t);
  in->SetParams(sh::Map<std::optional<std::string>>({{"p1", "v1"}}));
  in->SetFlag(true).SetModes(Texts({"", "m1", "a,b"})).SetStamp(t);
  in->SetSettings(std::make_shared<sh::JSONValue>(nlohmann::json{{"a", 1}}));
  in->SetMeta(sh::Map<std::optional<std::string>>({{"color", "blue"}}));
  in->SetAttributes(std::make_shared<sh::JSONValue>(nlohmann::json{{"a", 1}}));
  in->SetCount(5).SetCreated(t).SetData(std::make_shared<std::string>("\x01\x02")).SetEnabled(false).SetExpires(t);
  in->SetHidden("never sent").SetRatio(0.1).SetSecret("s").SetUpdated(t);
  in->SetMatrix({Texts({"a"}), Texts({})});
  in->SetOwner(std::make_shared<testsvc::Owner>(testsvc::Owner().SetId(1).SetName("o").SetTags(Texts({"t"}))));
  sh::Map<sh::Ref<testsvc::Owner>> owners;
  owners.Put("a", std::make_shared<testsvc::Owner>(testsvc::Owner().SetId(3)));
  owners.Put("B", std::make_shared<testsvc::Owner>(testsvc::Owner().SetId(2)));
  in->SetOwnersByName(owners);

  auto [out, err] = c.PutThing(in);
  ASSERT_EQ(err, nullptr) << err->What();
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  auto& r = reqs[0];
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target,
            "/things/my%20bucket%2Fx/a%20b/c?filter=f1&filter=f2&mode=put&p1=v1&since=2023-04-01T10%3A20%3A30.5Z&version=3");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("X-Vup-Flag"), "true");
  EXPECT_EQ(r.Header("X-Vup-Modes"), ",m1,\"a,b\"");
  EXPECT_EQ(r.Header("X-Vup-Settings"), "eyJhIjoxfQ==");
  EXPECT_EQ(r.Header("X-Vup-Stamp"), "Sat, 01 Apr 2023 10:20:30 GMT");
  EXPECT_EQ(r.Header("X-Vup-Meta-Color"), "blue");
  EXPECT_EQ(r.Body,
            R"({"attributes":"{\"a\":1}","count":5,"created":1680344430.5,"data":"AQI=","enabled":false,)"
            R"("expires":"Sat, 01 Apr 2023 10:20:30 GMT","matrix":[["a"],[]],"owner":{"Id":1,"Name":"o","Tags":["t"]},)"
            R"("ownersByName":{"B":{"Id":2},"a":{"Id":3}},"ratio":0.1,"secret":"s",)"
            R"("token":"00000000-0000-4000-8000-000000000000","updated":"2023-04-01T10:20:30.5Z"})");
  EXPECT_FALSE(in->Token) << "the caller's record is not changed by the token fill";

  EXPECT_EQ(out->Status, 201);
  EXPECT_EQ(out->ETag, "\"e1\"");
  EXPECT_EQ(out->Size, 42);
  ASSERT_TRUE(out->Meta);
  EXPECT_EQ(out->Meta.at("Color"), "red");
  EXPECT_EQ(out->Count, 1000);
  EXPECT_EQ(out->Created, sh::TimePoint(1500ms));
  EXPECT_EQ(*out->Data, "\x01\x02");
  EXPECT_EQ(out->Enabled, true);
  ASSERT_EQ(out->Items.size(), 2u);
  EXPECT_EQ(out->Items[1], nullptr);
  EXPECT_EQ(out->Matrix.size(), 2u);
  EXPECT_TRUE(out->Matrix[1].Present() && out->Matrix[1].empty());
  EXPECT_EQ(out->Owner->Name, "n");
  EXPECT_EQ(out->OwnersByName.Get("k")->Id, 4);
  EXPECT_TRUE(std::isinf(*out->Ratio));
  EXPECT_EQ(out->Updated, t);
  EXPECT_EQ((*out->Attributes)["b"], 2);
}

TEST_F(Wire, JsonRpcRequestAndResponseAreExact) {
  server.Script({srv::Reply::Status(200, R"({"Parameter":{"Name":"n","Value":"v","Version":3,"LastModifiedDate":1.5}})")});
  testrpc::Client c(Cfg());
  auto [out, err] = c.GetParameter(std::make_shared<testrpc::GetParameterInput>(
      testrpc::GetParameterInput().SetName("n").SetWithDecryption(true)));
  ASSERT_EQ(err, nullptr) << err->What();
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/");
  EXPECT_EQ(r.Header("X-Vup-Target"), "ZorvaneTestRpc.GetParameter");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-vup-json-1.1");
  EXPECT_EQ(r.Body, R"({"Name":"n","WithDecryption":true})");
  EXPECT_EQ(out->Parameter->Value, "v");
  EXPECT_EQ(out->Parameter->Version, 3);
  EXPECT_EQ(out->Parameter->LastModifiedDate, sh::TimePoint(1500ms));
}

// Hands out the fixture's configuration, as a session would, and records the
// endpoint id asked for.
TEST_F(Wire, ClientFromAConfigurationProvider) {
  sdkgentest::FixedConfigProvider p;
  p.cfg = Cfg();
  server.Script({srv::Reply::Status(200, "{}")});
  auto c = testrpc::Client::New(p);
  EXPECT_EQ(p.asked, "testrpc");
  EXPECT_EQ(c->Base().ClientInfo.SigningName, "testrpc");
  EXPECT_EQ(c->Base().ClientInfo.TargetPrefix, "ZorvaneTestRpc");
  auto [out, err] = c->DescribeParameters(nullptr);
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(server.Requests().at(0).Body, "{}");
}

TEST_F(Wire, InvalidInputIsNeverSent) {
  testsvc::Client c(Cfg());
  auto [out, err] = c.CreateJob(std::make_shared<testsvc::CreateJobInput>());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "InvalidParameter");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Wire, JsonRpcErrors) {
  struct Case {
    const char* name;
    srv::Reply reply;
    std::string code, message, typed;
  };
  std::vector<Case> cases = {
      {"typed", srv::Reply::Status(400, R"({"__type":"ns#ParameterNotFound","message":"nope"})").Header("X-Vupn-Requestid", "r9"),
       "ParameterNotFound", "nope", "ParameterNotFound"},
      {"long_form_typed", srv::Reply::Status(400, R"({"__type":"InvalidItemContentException","Message":"m","typename":"T"})"),
       "InvalidItemContentException", "m", "InvalidItemContentException"},
      {"two_hashes_keep_the_rest", srv::Reply::Status(400, R"({"__type":"a#b#c","message":"x"})"), "b#c", "x", ""},
      {"empty_body", srv::Reply::Status(500, ""), "SerializationError", "failed to unmarshal response error", ""},
      {"cut_short", srv::Reply::Status(500, "{"), "SerializationError", "failed to unmarshal response error", ""},
  };
  testrpc::Client c(Cfg());
  for (auto& cs : cases) {
    server.Script({cs.reply});
    auto [out, err] = c.GetParameter(std::make_shared<testrpc::GetParameterInput>(testrpc::GetParameterInput().SetName("n")));
    ASSERT_NE(err, nullptr) << cs.name;
    auto* coded = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
    ASSERT_NE(coded, nullptr) << cs.name;
    EXPECT_EQ(coded->Code(), cs.code) << cs.name;
    EXPECT_EQ(coded->Message(), cs.message) << cs.name;
    EXPECT_EQ(coded->StatusCode(), cs.reply.status) << cs.name;
    auto* exc = kez::kezerr::As<sh::Exception>(err);
    EXPECT_EQ(exc ? exc->Code() : "", cs.typed) << cs.name;
  }
  server.Script({srv::Reply::Status(400, R"({"__type":"InvalidItemContentException","Message":"m","typename":"T"})")});
  auto [out, err] = c.GetParameter(std::make_shared<testrpc::GetParameterInput>(testrpc::GetParameterInput().SetName("n")));
  auto exc = kez::kezerr::AsShared<testrpc::InvalidItemContentException>(err);
  ASSERT_NE(exc, nullptr);
  EXPECT_EQ(exc->TypeName, "T") << "exception members are read ignoring case";
}

TEST_F(Wire, RestJsonErrors) {
  testsvc::Client c(Cfg([](kez::Config& k) { k.WithDisableEndpointHostPrefix(true); }));
  server.Script({srv::Reply::Status(404, R"({"message":"gone","resourceId":"r1"})")
                     .Header("X-Vupn-Errortype", "ResourceNotFoundException:extra")
                     .Header("Retry-After", "5")
                     .Header("X-Vupn-Requestid", "rq")});
  auto [out, err] = c.DescribeThing(std::make_shared<testsvc::DescribeThingInput>(testsvc::DescribeThingInput().SetName("x")));
  auto exc = kez::kezerr::AsShared<testsvc::ResourceNotFoundException>(err);
  ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
  EXPECT_EQ(exc->Message(), "gone");
  EXPECT_EQ(exc->ResourceId, "r1");
  EXPECT_EQ(exc->RetryAfter, 5);
  EXPECT_EQ(exc->StatusCode(), 404);
  EXPECT_EQ(exc->RequestID(), "rq");

  server.Script({srv::Reply::Status(409, "").Header("X-Vupn-Errortype", "Other").Header("X-Vupn-Errormessage", "hdr")});
  std::tie(out, err) = c.DescribeThing(std::make_shared<testsvc::DescribeThingInput>(testsvc::DescribeThingInput().SetName("x")));
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "Other");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "hdr");
}

TEST_F(Wire, PayloadMembersAndNoPayload) {
  testsvc::Client c(Cfg());
  server.Script({srv::Reply::Status(200, "hello")});
  auto [up, err] = c.UploadBlob(std::make_shared<testsvc::UploadBlobInput>(
      testsvc::UploadBlobInput().SetName("n").SetContentType("application/octet-stream").SetBody(std::make_shared<std::string>("raw\x00bytes", 9))));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(up->Text, "hello");
  server.Script({srv::Reply::Status(200, "ignored"), srv::Reply::Status(204, "")});
  auto [pp, err2] = c.PutPolicy(std::make_shared<testsvc::PutPolicyInput>(
      testsvc::PutPolicyInput().SetName("p").SetPolicy(std::make_shared<testsvc::Owner>(testsvc::Owner().SetId(1)))));
  ASSERT_EQ(err2, nullptr) << err2->What();
  auto [dt, err3] = c.DeleteThing(std::make_shared<testsvc::DeleteThingInput>(testsvc::DeleteThingInput().SetName("d")));
  ASSERT_EQ(err3, nullptr) << err3->What();
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Body, std::string("raw\x00bytes", 9));
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(reqs[1].Body, R"({"Id":1})");
  EXPECT_EQ(reqs[1].Target, "/policies/p");
  EXPECT_EQ(reqs[2].Method, "DELETE");
  EXPECT_EQ(reqs[2].Body, "");
  EXPECT_FALSE(reqs[2].HasHeader("Content-Type"));
}

TEST_F(Wire, StreamingPayloadIsTheResponseBody) {
  testsvc::Client c(Cfg());
  server.Script({srv::Reply::Status(200, "streamed bytes")});
  auto [out, err] = c.GetBlob(std::make_shared<testsvc::GetBlobInput>(
      testsvc::GetBlobInput().SetName("n").SetSince(sh::TimePoint(std::chrono::seconds(1)))));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(server.Requests().at(0).Header("If-Modified-Since"), "1970-01-01T00:00:01Z");
  ASSERT_TRUE(out->Body);
  auto [bytes, rerr] = kez::platform::ReadAll(*out->Body);
  EXPECT_EQ(rerr, nullptr);
  EXPECT_EQ(bytes, "streamed bytes");
  EXPECT_EQ(out->ContentLength, 14);
  EXPECT_NE(out->String().find("Body: buffer(0x"), std::string::npos) << out->String();
}

TEST_F(Wire, PagesAreWalkedToTheEnd) {
  server.Script({srv::Reply::Status(200, R"({"nextToken":"t1","things":[{"Id":1}]})"),
                 srv::Reply::Status(200, R"({"nextToken":"t 2","things":[{"Id":2}]})"),
                 srv::Reply::Status(200, R"({"things":[{"Id":3}]})")});
  testsvc::Client c(Cfg());
  std::vector<int64_t> ids;
  std::vector<bool> lasts;
  auto in = std::make_shared<testsvc::ListThingsInput>(testsvc::ListThingsInput().SetMaxResults(1));
  auto err = c.ListThingsPages(in, [&](testsvc::ListThingsOutput& page, bool last) {
    for (auto t : page.Things) ids.push_back(*t->Id);
    lasts.push_back(last);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(lasts, (std::vector<bool>{false, false, true}));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Target, "/things?maxResults=1");
  EXPECT_EQ(reqs[1].Target, "/things?maxResults=1&nextToken=t1");
  // The signer writes the query in its canonical form, a blank as %20.
  EXPECT_EQ(reqs[2].Target, "/things?maxResults=1&nextToken=t%202");
  EXPECT_FALSE(in->NextToken) << "the caller's input is copied per page";
}

TEST_F(Wire, OlderPageWalkOnARequestAndItsNotices) {
  server.Script({srv::Reply::Status(200, R"({"nextToken":"t1","things":[{"Id":1}]})"),
                 srv::Reply::Status(200, R"({"nextToken":"t2","things":[{"Id":2}]})"),
                 srv::Reply::Status(200, R"({"things":[{"Id":3}]})"),
                 srv::Reply::Status(200, R"({"nextToken":"again","things":[{"Id":4}]})")});
  std::vector<std::string> lines;
  auto cfg = Cfg([&](kez::Config& k) {
    k.WithLogger(std::make_shared<kez::LoggerFunc>([&](const std::string& l) { lines.push_back(l); }));
  });
  testsvc::Client c(cfg);
  auto in = std::make_shared<testsvc::ListThingsInput>(testsvc::ListThingsInput().SetMaxResults(1));
  auto [req, first] = c.ListThingsRequest(in);
  std::vector<int64_t> ids;
  std::vector<bool> lasts;
  auto err = kez::paging::EachPage(*req, [&](const kez::request::ShapePtr& page, bool last) {
    for (auto t : std::dynamic_pointer_cast<testsvc::ListThingsOutput>(page)->Things) ids.push_back(*t->Id);
    lasts.push_back(last);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(lasts, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(first->Things.size(), 1u) << "the first page fills the caller's output";
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].Target, "/things?maxResults=1&nextToken=t1");
  EXPECT_EQ(reqs[2].Target, "/things?maxResults=1&nextToken=t2");
  EXPECT_FALSE(in->NextToken) << "each page works on a copy of the input";

  // A callback that stops ends the walk with the page's (absent) error.
  auto [again, out] = c.ListThingsRequest(nullptr);
  int pages = 0;
  EXPECT_EQ(kez::paging::EachPage(*again, [&](const kez::request::ShapePtr&, bool) { return ++pages < 1; }), nullptr);
  EXPECT_EQ(pages, 1);
  ASSERT_TRUE(kez::paging::HasNextPage(*again));
  auto next = kez::paging::NextPage(*again);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(server.Requests().size(), 4u) << "NextPage only builds the request";

  // Each notice is written once per process, whatever the calls.
  const std::vector<std::string> notices = {
      "Request.EachPage deprecated. Use Pagination type for configurable pagination of API operations",
      "Request.HasNextPage deprecated. Use Pagination type for configurable pagination of API operations",
      "Request.NextPage deprecated. Use Pagination type for configurable pagination of API operations",
  };
  for (const auto& n : notices) EXPECT_EQ(std::count(lines.begin(), lines.end(), n), 1) << n;
}

TEST_F(Wire, SameTokenTwiceEndsTheWalk) {
  server.SetDefault(srv::Reply::Status(200, R"({"NextToken":"same","Parameters":[]})"));
  testrpc::Client c(Cfg());
  int pages = 0;
  auto err = c.DescribeParametersPages(nullptr, [&](testrpc::DescribeParametersOutput&, bool) {
    ++pages;
    return pages < 10;
  });
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(server.Requests().at(1).Body, R"({"NextToken":"same"})");
}

TEST_F(Wire, WaiterSucceedsFailsAndRunsOut) {
  auto cfg = Cfg([](kez::Config& k) { k.WithDisableEndpointHostPrefix(true); });
  testsvc::Client c(cfg);
  auto in = std::make_shared<testsvc::DescribeThingInput>(testsvc::DescribeThingInput().SetName("x"));
  server.Script({srv::Reply::Status(404, R"({"code":"ResourceNotFoundException","message":"not yet"})"),
                 srv::Reply::Status(200, R"({"state":"pending"})"), srv::Reply::Status(200, R"({"state":"ready"})")});
  EXPECT_EQ(c.WaitUntilThingReady(in), nullptr);
  EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>{2s, 2s}));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_NE(reqs[0].Header("User-Agent").find("Waiter"), std::string::npos);
  EXPECT_FALSE(reqs[0].HasHeader("Authorization")) << "the operation is sent unsigned";

  sleeps.clear();
  server.Script({srv::Reply::Status(200, R"({"state":"failed"})")});
  auto err = c.WaitUntilThingReady(in);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "ResourceNotReady");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "failed waiting for successful resource state");
  EXPECT_TRUE(sleeps.empty());

  server.Script({srv::Reply::Status(200, R"({"state":"pending"})"), srv::Reply::Status(200, R"({"state":"pending"})"),
                 srv::Reply::Status(200, R"({"state":"pending"})")});
  err = c.WaitUntilThingReady(in);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "exceeded wait attempts");
  EXPECT_EQ(sleeps.size(), 2u);
}

TEST_F(Wire, WaiterComparesTheStatusAsAnInteger) {
  testsvc::Client c(Cfg([](kez::Config& k) { k.WithDisableEndpointHostPrefix(true); }));
  auto in = std::make_shared<testsvc::DescribeThingInput>(testsvc::DescribeThingInput().SetName("x"));
  server.Script({srv::Reply::Status(200, R"({"state":"going"})"),
                 srv::Reply::Status(404, R"({"code":"ResourceNotFoundException","message":"gone"})")});
  EXPECT_EQ(c.WaitUntilThingGone(in), nullptr);
  EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>{500ms}));
  EXPECT_EQ(server.Requests().size(), 2u);

  server.Script({srv::Reply::Status(200, R"({"state":"failed"})")});
  auto err = c.WaitUntilThingGoneWithContext(kez::platform::Context::Background(), in, {});
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "failed waiting for successful resource state");
}

TEST_F(Wire, HostPrefixIsPutInFrontOfTheHost) {
  testsvc::Client c(Cfg());
  auto [req, out] = c.DescribeThingRequest(std::make_shared<testsvc::DescribeThingInput>(testsvc::DescribeThingInput().SetName("x")));
  ASSERT_EQ(req->Build(), nullptr);
  EXPECT_EQ(req->HTTPRequest->Url.Host, "data.127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(req->HTTPRequest->Url.Path, "/things/x");
}

// A deprecated operation says so through the configuration's logger each
// time it builds a request, whatever the log level; others say nothing.
TEST_F(Wire, DeprecatedOperationLogsOnEveryRequest) {
  std::vector<std::string> lines;
  testsvc::Client c(Cfg([&](kez::Config& cfg) {
    cfg.WithLogLevel(kez::LogOff).WithLogger(
        std::make_shared<kez::LoggerFunc>([&](const std::string& l) { lines.push_back(l); }));
  }));
  server.Script({srv::Reply::Status(200), srv::Reply::Status(200)});
  auto in = std::make_shared<testsvc::DeleteThingInput>(testsvc::DeleteThingInput().SetName("d"));
  ASSERT_EQ(c.DeleteThing(in).second, nullptr);
  ASSERT_EQ(c.DeleteThing(in).second, nullptr);
  EXPECT_NE(c.DeleteThingRequest(in).first, nullptr);
  EXPECT_NE(c.GetBlobRequest(nullptr).first, nullptr);
  const std::string notice = "This operation, DeleteThing, has been deprecated";
  EXPECT_EQ(lines, (std::vector<std::string>{notice, notice, notice}));

  testsvc::Client quiet(Cfg([](kez::Config& cfg) { cfg.Logger = nullptr; }));
  server.Script({srv::Reply::Status(200)});
  EXPECT_EQ(quiet.DeleteThing(in).second, nullptr) << "without a logger the operation runs all the same";
  EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
