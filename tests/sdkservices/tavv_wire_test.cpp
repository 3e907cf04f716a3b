// The systems-management client on the wire against a loopback stand-in:
// every call a signed JSON 1.1 POST with the service's target, request
// bodies of each record family exact, answers decoded, discarded answers
// left unread, every error code of the table as its record, a paginated
// listing walked page by page and the command waiter with a recording
// sleeper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kez-sdk/kez/paging/waiter.h"
#include "kez-sdk/service/tavv/tavv.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Make;
using sdkgentest::Wire;

constexpr const char* kZeroToken = "00000000-0000-4000-8000-000000000000";
constexpr const char* kCommandId = "0c4a1d2e-1111-2222-3333-444455556666";

class TavvWire : public Wire {
 protected:
  void ExpectSignedCall(const srv::RecordedRequest& r, const std::string& op) {
    EXPECT_EQ(r.Method, "POST") << op;
    EXPECT_EQ(r.Target, "/") << op;
    EXPECT_EQ(r.Header("X-Vup-Target"), "ZorvaneTavv." + op);
    EXPECT_EQ(r.Header("Content-Type"), "application/x-vup-json-1.1") << op;
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "tavv"});
    EXPECT_TRUE(st) << op << ": " << st.error().What();
  }

  std::shared_ptr<tavv::GetParameterInput> Lookup(const std::string& name) {
    return Make<tavv::GetParameterInput>([&](auto& in) { in.SetName(name).SetWithDecryption(true); });
  }
};

TEST_F(TavvWire, GetParameterIsASignedCallDecodedIntoItsRecord) {
  server.Script({srv::Reply::Status(200, R"({"Parameter":{"Name":"/demo/x","Type":"SecureString","Value":"v-1",)"
                                         R"("Version":3,"LastModifiedDate":1700000000.5}})")});
  tavv::Tavv c(Cfg());
  auto [out, err] = c.GetParameter(Lookup("/demo/x"));
  ASSERT_EQ(err, nullptr) << err->What();
  auto r = server.Requests().at(0);
  ExpectSignedCall(r, "GetParameter");
  EXPECT_EQ(r.Body, R"({"Name":"/demo/x","WithDecryption":true})");
  ASSERT_NE(out->Parameter, nullptr);
  EXPECT_EQ(out->Parameter->Value, "v-1");
  EXPECT_EQ(out->Parameter->Type, "SecureString");
  EXPECT_EQ(out->Parameter->Version, 3);
  EXPECT_EQ(out->Parameter->LastModifiedDate, sh::TimePoint(1700000000500ms));
  EXPECT_EQ(out->String(),
            "{\n  Parameter: {\n    LastModifiedDate: 2023-11-14 22:13:20.5 +0000 UTC,\n    Name: \"/demo/x\",\n"
            "    Type: \"SecureString\",\n    Value: <sensitive>,\n    Version: 3\n  }\n}");
}

TEST_F(TavvWire, RequestBodiesOfEachFamilyAreExact) {
  struct Case {
    const char* family;
    std::string op;
    std::function<kez::kezerr::Err(const tavv::Tavv&)> call;
    std::string body;
  };
  const Case cases[] = {
      {"no input at all", "GetDefaultPatchBaseline",
       [](const tavv::Tavv& c) { return c.GetDefaultPatchBaseline(nullptr).second; }, "{}"},
      {"lists of records under their own JSON keys", "ListDocuments",
       [](const tavv::Tavv& c) {
         auto f = Make<tavv::DocumentFilter>([](auto& f) { f.SetKey("Owner").SetValue("Self"); });
         auto kv = Make<tavv::DocumentKeyValuesFilter>([](auto& f) { f.SetKey("tag:env").SetValues({"prod", ""}); });
         return c.ListDocuments(Make<tavv::ListDocumentsInput>([&](auto& in) {
                   in.SetDocumentFilterList({f}).SetFilters({kv}).SetMaxResults(5);
                 })).second;
       },
       R"({"DocumentFilterList":[{"key":"Owner","value":"Self"}],"Filters":[{"Key":"tag:env","Values":["prod",""]}],)"
       R"("MaxResults":5})"},
      {"an absent idempotency token is made up in the body only", "CreateMaintenanceWindow",
       [](const tavv::Tavv& c) {
         auto in = Make<tavv::CreateMaintenanceWindowInput>([](auto& in) {
           in.SetAllowUnassociatedTargets(false).SetCutoff(0).SetDuration(2).SetName("win").SetSchedule("rate(1 day)");
         });
         auto err = c.CreateMaintenanceWindow(in).second;
         EXPECT_FALSE(in->ClientToken) << "the caller's record is left as it was";
         return err;
       },
       std::string(R"({"AllowUnassociatedTargets":false,"ClientToken":")") + kZeroToken +
           R"j(","Cutoff":0,"Duration":2,"Name":"win","Schedule":"rate(1 day)"})j"},
      {"maps of records", "CreateOpsMetadata",
       [](const tavv::Tavv& c) {
         auto v = Make<tavv::MetadataValue>([](auto& v) { v.SetValue("me"); });
         sh::Map<sh::Ref<tavv::MetadataValue>> metadata;
         metadata.Put("owner", v);
         return c.CreateOpsMetadata(Make<tavv::CreateOpsMetadataInput>([&](auto& in) {
                   in.SetResourceId("r-1").SetMetadata(metadata);
                 })).second;
       },
       R"({"Metadata":{"owner":{"Value":"me"}},"ResourceId":"r-1"})"},
      {"timestamps as seconds cut to milliseconds", "UpdateOpsItem",
       [](const tavv::Tavv& c) {
         return c.UpdateOpsItem(Make<tavv::UpdateOpsItemInput>([](auto& in) {
                   in.SetOpsItemId("oi-1").SetActualStartTime(sh::TimePoint(1250900us)).SetPlannedEndTime(
                       sh::TimePoint(2s));
                 })).second;
       },
       R"({"ActualStartTime":1.25,"OpsItemId":"oi-1","PlannedEndTime":2})"},
      {"records three deep, a blob and a token", "RegisterTaskWithMaintenanceWindow",
       [](const tavv::Tavv& c) {
         auto fennix = Make<tavv::MaintenanceWindowFennixParameters>(
             [](auto& f) { f.SetPayload(std::make_shared<std::string>("hi")).SetQualifier("1"); });
         auto params = Make<tavv::MaintenanceWindowTaskInvocationParameters>([&](auto& p) { p.SetFennix(fennix); });
         return c.RegisterTaskWithMaintenanceWindow(Make<tavv::RegisterTaskWithMaintenanceWindowInput>([&](auto& in) {
                   in.SetTaskInvocationParameters(params).SetTaskTrinq("trinq:fn").SetTaskType("FENNIX").SetWindowId(
                       "mw-0123456789abcdef0");
                 })).second;
       },
       std::string(R"({"ClientToken":")") + kZeroToken +
           R"(","TaskTrinq":"trinq:fn","TaskInvocationParameters":{"Fennix":{"Payload":"aGk=","Qualifier":"1"}},)"
           R"("TaskType":"FENNIX","WindowId":"mw-0123456789abcdef0"})"},
      {"lists of maps of lists", "StartAutomationExecution",
       [](const tavv::Tavv& c) {
         sh::Map<sh::List<std::optional<std::string>>> m;
         m["env"] = sh::List<std::optional<std::string>>{"a", "b"};
         return c.StartAutomationExecution(Make<tavv::StartAutomationExecutionInput>([&](auto& in) {
                   in.SetDocumentName("doc").SetTargetMaps({m});
                 })).second;
       },
       R"({"DocumentName":"doc","TargetMaps":[{"env":["a","b"]}]})"},
  };
  tavv::Tavv c(Cfg());
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.family);
    server.Script({srv::Reply::Status(200, "{}")});
    size_t before = server.Requests().size();
    auto err = cs.call(c);
    ASSERT_EQ(err, nullptr) << err->What();
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), before + 1);
    ExpectSignedCall(reqs.back(), cs.op);
    EXPECT_EQ(reqs.back().Body, cs.body);
  }
}

TEST_F(TavvWire, NestedAnswersAreDecodedAndTheirSecretsPrintMasked) {
  server.Script({srv::Reply::Status(200, R"({"WindowId":"mw-1","Description":"night window","Priority":2,
    "LoggingInfo":{"BynkBucketName":"logs","BynkRegion":"r1"},
    "Targets":[{"Key":"InstanceIds","Values":["i-1","i-2"]}],
    "TaskParameters":{"commands":{"Values":["reboot"]}},
    "TaskInvocationParameters":{"RunCommand":{"TimeoutSeconds":60,"Parameters":{"p":["x"]}}},
    "Unknown":{"ignored":true}})")});
  tavv::Tavv c(Cfg());
  auto [out, err] = c.GetMaintenanceWindowTask(Make<tavv::GetMaintenanceWindowTaskInput>([](auto& in) {
    in.SetWindowId("mw-0123456789abcdef0").SetWindowTaskId("0c4a1d2e-1111-2222-3333-444455556666");
  }));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(out->Description, "night window");
  EXPECT_EQ(out->Priority, 2);
  EXPECT_EQ(out->LoggingInfo->BynkRegion, "r1");
  ASSERT_EQ(out->Targets.size(), 1u);
  EXPECT_EQ(out->Targets[0]->Values[1], "i-2");
  ASSERT_NE(out->TaskParameters.Get("commands"), nullptr);
  EXPECT_EQ(out->TaskParameters.Get("commands")->Values[0], "reboot");
  EXPECT_EQ(out->TaskInvocationParameters->RunCommand->TimeoutSeconds, 60);
  const std::string text = out->String();
  EXPECT_NE(text.find("Description: <sensitive>"), std::string::npos) << text;
  EXPECT_NE(text.find("TaskParameters: <sensitive>"), std::string::npos) << text;
  EXPECT_NE(text.find("      Parameters: <sensitive>"), std::string::npos) << text;
  for (const char* secret : {"night window", "reboot", "\"x\""}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST_F(TavvWire, DiscardingOperationsLeaveTheAnswerUndecoded) {
  tavv::Tavv c(Cfg());
  auto names = [](const kez::request::HandlerList& l) {
    std::vector<std::string> out;
    for (const auto& h : l.Items()) out.push_back(h.Name);
    return out;
  };
  const auto clientList = names(c.Base().Handlers.Unmarshal);
  auto [req, reqOut] = c.DeleteParameterRequest(nullptr);
  auto swapped = clientList;
  std::replace(swapped.begin(), swapped.end(), std::string("kezsdk.jsonrpc.Unmarshal"),
               std::string("kezsdk.shared.UnmarshalDiscardBody"));
  EXPECT_NE(swapped, clientList);
  EXPECT_EQ(names(req->Handlers.Unmarshal), swapped);
  EXPECT_EQ(names(c.Base().Handlers.Unmarshal), clientList) << "the client's own list is never changed";
  EXPECT_EQ(names(c.GetParameterRequest(nullptr).first->Handlers.Unmarshal), clientList);

  server.Script({srv::Reply::Status(200, "this is not JSON at all")});
  auto [out, err] = c.DeleteParameter(Make<tavv::DeleteParameterInput>([](auto& in) { in.SetName("/demo/x"); }));
  ASSERT_EQ(err, nullptr) << err->What();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->String(), "{\n\n}");
  ExpectSignedCall(server.Requests().at(0), "DeleteParameter");
}

TEST_F(TavvWire, EveryErrorCodeOfTheTableArrivesAsItsRecord) {
  tavv::Tavv c(Cfg());
  ASSERT_EQ(tavv::Tavv::Exceptions().size(), 128u);
  for (const auto& [code, desc] : tavv::Tavv::Exceptions()) {
    SCOPED_TRACE(code);
    EXPECT_EQ(code, desc->name);
    server.Script({srv::Reply::Status(400, R"({"__type":"kez.tavv#)" + code + R"(","message":"m1"})")
                       .Header("X-Vupn-Requestid", "rid-" + code)});
    auto err = c.GetParameter(Lookup("/demo/x")).second;
    auto exc = kez::kezerr::AsShared<sh::Exception>(err);
    ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
    EXPECT_EQ(&exc->Descriptor(), desc);
    EXPECT_EQ(exc->Code(), code);
    EXPECT_EQ(exc->Message(), "m1");
    EXPECT_EQ(exc->StatusCode(), 400);
    EXPECT_EQ(exc->RequestID(), "rid-" + code);
    EXPECT_EQ(exc->OrigErr(), nullptr);
  }
}

TEST_F(TavvWire, ErrorAnswersOutsideTheTableAreRequestFailures) {
  struct Case {
    const char* name;
    std::string body;
    std::string code, message, what;
    bool typed;
  };
  const Case cases[] = {
      {"known code", R"({"__type":"ParameterNotFound","message":"gone"})", "ParameterNotFound", "gone",
       "ParameterNotFound: gone", true},
      {"message key in the other case", R"({"__type":"ParameterNotFound","Message":"gone"})", "ParameterNotFound",
       "gone", "ParameterNotFound: gone", true},
      {"no message", R"({"__type":"ns#TooManyUpdates"})", "TooManyUpdates", "", "TooManyUpdates: ", true},
      {"two hashes keep all after the first", R"({"__type":"a#b#ParameterNotFound","message":"x"})",
       "b#ParameterNotFound", "x", "b#ParameterNotFound: x", false},
      {"codes compare with case", R"({"__type":"parameternotfound","message":"x"})", "parameternotfound", "x",
       "parameternotfound: x", false},
      {"no code", R"({"message":"who knows"})", "", "who knows", ": who knows", false},
      {"empty body", "", "SerializationError", "failed to unmarshal response error", "", false},
  };
  tavv::Tavv c(Cfg());
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    server.Script({srv::Reply::Status(400, cs.body).Header("X-Vupn-Requestid", "rid-7")});
    auto err = c.GetParameter(Lookup("/demo/x")).second;
    auto* f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
    ASSERT_NE(f, nullptr) << (err ? err->What() : "no error");
    EXPECT_EQ(f->Code(), cs.code);
    EXPECT_EQ(f->Message(), cs.message);
    EXPECT_EQ(f->StatusCode(), 400);
    EXPECT_EQ(f->RequestID(), "rid-7");
    EXPECT_EQ(kez::kezerr::As<sh::Exception>(err) != nullptr, cs.typed);
    if (cs.typed) {
      EXPECT_EQ(err->What(), cs.what);
    }
  }
  server.Script({srv::Reply::Status(400, R"({"__type":"ParameterNotFound","message":"gone"})")});
  EXPECT_NE(kez::kezerr::AsShared<tavv::ParameterNotFound>(c.GetParameter(Lookup("/x")).second), nullptr);

  server.Script({srv::Reply::Status(400, R"({"__type":"OpsItemLimitExceededException","message":"full",)"
                                         R"("limit":5,"LIMITTYPE":"open","ResourceTypes":["t1"],"Other":1})")
                     .Header("X-Vupn-Requestid", "rid-8")});
  auto err = c.GetParameter(Lookup("/x")).second;
  auto full = kez::kezerr::AsShared<tavv::OpsItemLimitExceededException>(err);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Limit, 5);
  EXPECT_EQ(full->LimitType, "open");
  EXPECT_EQ(err->What(),
            "OpsItemLimitExceededException: full\n{\n  RespMetadata: {\n    StatusCode: 400,\n    RequestID: \"rid-8\"\n"
            "  },\n  Limit: 5,\n  LimitType: \"open\",\n  Message_: \"full\",\n  ResourceTypes: [\"t1\"]\n}");
}

TEST_F(TavvWire, PaginatedListingWalksEveryPage) {
  auto page = [](const std::string& names, const std::string& token) {
    std::string items;
    for (char n : names) items += std::string(items.empty() ? "" : ",") + R"({"Name":"/demo/)" + n + R"("})";
    return srv::Reply::Status(200, R"({"Parameters":[)" + items + "]" +
                                       (token.empty() ? "" : R"(,"NextToken":")" + token + "\"") + "}");
  };
  server.Script({page("ab", "t1"), page("c", "t1"), page("d", "")});
  tavv::Tavv c(Cfg());
  auto in = Make<tavv::GetParametersByPathInput>([](auto& in) { in.SetPath("/demo").SetMaxResults(2); });
  std::vector<std::string> seen;
  std::vector<bool> last;
  auto err = c.GetParametersByPathPages(in, [&](tavv::GetParametersByPathOutput& out, bool isLast) {
    for (auto p : out.Parameters) seen.push_back(*p->Name);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"/demo/a", "/demo/b", "/demo/c", "/demo/d"}));
  EXPECT_EQ(last, (std::vector<bool>{false, false, true})) << "a repeated token does not end the walk";
  EXPECT_FALSE(in->NextToken) << "each page's token goes into a copy";
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Body, R"({"MaxResults":2,"Path":"/demo"})");
  EXPECT_EQ(reqs[1].Body, R"({"MaxResults":2,"NextToken":"t1","Path":"/demo"})");
  EXPECT_EQ(reqs[2].Body, R"({"MaxResults":2,"NextToken":"t1","Path":"/demo"})");
  for (const auto& r : reqs) ExpectSignedCall(r, "GetParametersByPath");

  server.Script({page("ab", "t1")});
  int calls = 0;
  err = c.GetParametersByPathPages(in, [&](tavv::GetParametersByPathOutput&, bool) { return ++calls < 0; });
  EXPECT_EQ(err, nullptr) << "stopping is no failure";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.Requests().size(), 4u);

  in->SetMaxResults(0);
  err = c.GetParametersByPathPages(in, [&](tavv::GetParametersByPathOutput&, bool) { return ++calls > 0; });
  EXPECT_EQ(kez::kezerr::CodeOf(err), "InvalidParameter");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.Requests().size(), 4u) << "an input that fails its check sends no page";

  auto [req, out] = c.GetParameterHistoryRequest(nullptr);
  ASSERT_NE(req->Operation->Paginator, nullptr);
  EXPECT_EQ(req->Operation->Paginator->InputTokens, std::vector<std::string>{"NextToken"});
  EXPECT_EQ(req->Operation->Paginator->OutputTokens, std::vector<std::string>{"NextToken"});
  EXPECT_EQ(req->Operation->Paginator->LimitToken, "MaxResults");
  EXPECT_EQ(req->Operation->Paginator->TruncationToken, "");
  EXPECT_EQ(c.GetParameterRequest(nullptr).first->Operation->Paginator, nullptr);
}

TEST_F(TavvWire, CommandWaiterEndsOnAFinalStatus) {
  auto status = [](const std::string& s) { return srv::Reply::Status(200, R"({"Status":")" + s + "\"}"); };
  struct Case {
    const char* name;
    std::vector<srv::Reply> replies;
    std::string message;  // of the ResourceNotReady error; "" for success
    size_t requests;
  };
  std::vector<Case> cases = {
      {"success after the invocation appears",
       {srv::Reply::Status(400, R"({"__type":"InvocationDoesNotExist","message":"not yet"})"), status("InProgress"),
        status("Success")},
       "",
       3},
      {"failure", {status("Failed")}, "failed waiting for successful resource state", 1},
      {"cancelling is final", {status("Delayed"), status("Cancelling")}, "failed waiting for successful resource state",
       2},
      {"time-out", std::vector<srv::Reply>(20, status("Pending")), "exceeded wait attempts", 20},
      {"unknown texts go on polling", std::vector<srv::Reply>(20, status("success")), "exceeded wait attempts", 20},
  };
  tavv::Tavv c(Cfg());
  auto in = Make<tavv::GetCommandInvocationInput>([](auto& in) { in.SetCommandId(kCommandId).SetInstanceId("i-1"); });
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    sleeps.clear();
    size_t before = server.Requests().size();
    server.Script(cs.replies);
    auto err = c.WaitUntilCommandExecuted(in);
    if (cs.message.empty()) {
      EXPECT_EQ(err, nullptr) << err->What();
    } else {
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(kez::kezerr::CodeOf(err), "ResourceNotReady");
      EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), cs.message);
      EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->OrigErr(), nullptr);
    }
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size() - before, cs.requests);
    EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(cs.requests - 1, 5s));
    for (size_t i = before; i < reqs.size(); ++i) {
      ExpectSignedCall(reqs[i], "GetCommandInvocation");
      EXPECT_EQ(reqs[i].Body, std::string(R"({"CommandId":")") + kCommandId + R"(","InstanceId":"i-1"})");
      EXPECT_NE(reqs[i].Header("User-Agent").find("Waiter"), std::string::npos);
    }
  }

  sleeps.clear();
  size_t before = server.Requests().size();
  auto one = [](kez::paging::Waiter& w) { w.MaxAttempts = 1; };
  auto err = c.WaitUntilCommandExecutedWithContext(kez::platform::Context::Background(), nullptr, {one});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "exceeded wait attempts")
      << "an input that fails its check fails every attempt";
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(TavvWire, ClientTakesTheServiceMetadataAndItsSigningName) {
  struct Case {
    bool derived;
    std::string resolved, want;
  };
  const Case cases[] = {{true, "abc", "tavv"}, {false, "", "tavv"}, {false, "abc", "abc"}};
  for (const auto& cs : cases) {
    sdkgentest::FixedConfigProvider p;
    p.cfg = Cfg();
    p.cfg.SigningNameDerived = cs.derived;
    p.cfg.SigningName = cs.resolved;
    p.cfg.PartitionID = "kez";
    p.cfg.ResolvedRegion = "";
    auto client = tavv::Tavv::New(p);
    EXPECT_EQ(p.asked, "tavv");
    const auto& info = client->Base().ClientInfo;
    EXPECT_EQ(info.SigningName, cs.want) << cs.derived << " " << cs.resolved;
    EXPECT_EQ(info.ServiceName, "tavv");
    EXPECT_EQ(info.ServiceID, "Tavv");
    EXPECT_EQ(info.APIVersion, "2014-11-06");
    EXPECT_EQ(info.JSONVersion, "1.1");
    EXPECT_EQ(info.TargetPrefix, "ZorvaneTavv");
    EXPECT_EQ(info.PartitionID, "kez");
    EXPECT_EQ(info.Endpoint, server.URL());
    EXPECT_EQ(info.SigningRegion, "r1");
    const auto& h = client->Base().Handlers;
    EXPECT_EQ(h.Sign.Items().back().Name, "v4.SignRequestHandler");
    EXPECT_EQ(h.Build.Items().back().Name, "kezsdk.jsonrpc.Build");
    EXPECT_EQ(h.Unmarshal.Items().back().Name, "kezsdk.jsonrpc.Unmarshal");
    EXPECT_EQ(h.UnmarshalMeta.Items().back().Name, "kezsdk.jsonrpc.UnmarshalMeta");
    EXPECT_EQ(h.UnmarshalError.Items().back().Name, "kezsdk.protocol.UnmarshalError");
  }
}

TEST_F(TavvWire, ParameterValuesNeverReachTheDebugDump) {
  std::mutex mu;
  std::vector<std::string> lines;
  tavv::Tavv c(Cfg([&](kez::Config& cfg) {
    cfg.WithLogLevel(kez::LogDebugWithHTTPBody).WithLogger(std::make_shared<kez::LoggerFunc>([&](const std::string& l) {
      std::lock_guard g(mu);
      lines.push_back(l);
    }));
  }));
  server.Script({srv::Reply::Status(200, R"({"Parameter":{"Name":"/demo/x","Type":"SecureString","Value":"v-secret"}})"),
                 srv::Reply::Status(200, R"({"Parameters":[{"Name":"/demo/y","Value":"w-secret"}],"Unrelated":"u"})"),
                 srv::Reply::Status(200, R"({"Version":2})")});
  auto [got, err] = c.GetParameter(Lookup("/demo/x"));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(got->Parameter->Value, "v-secret") << "masking touches only the dump";
  ASSERT_EQ(c.GetParametersByPath(Make<tavv::GetParametersByPathInput>([](auto& in) { in.SetPath("/demo"); })).second,
            nullptr);
  auto put = Make<tavv::PutParameterInput>([](auto& in) { in.SetName("/demo/z").SetValue("p-secret").SetType("String"); });
  ASSERT_EQ(c.PutParameter(put).second, nullptr);
  EXPECT_EQ(server.Requests().at(2).Body, R"({"Name":"/demo/z","Type":"String","Value":"p-secret"})");
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  for (const char* secret : {"v-secret", "w-secret", "p-secret"}) EXPECT_EQ(all.find(secret), std::string::npos) << all;
  EXPECT_NE(all.find(R"("Name":"/demo/x","Type":"SecureString","Value":"****")"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("Unrelated":"u")"), std::string::npos) << all;
  EXPECT_NE(all.find(R"({"Name":"/demo/z","Type":"String","Value":"****"})"), std::string::npos) << all;
}

TEST_F(TavvWire, InvalidInputIsNeverSentAndTheOutputIsStillThere) {
  tavv::Tavv c(Cfg());
  auto [out, err] = c.GetParameter(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(err->What(),
            "InvalidParameter: 1 validation error(s) found.\n- missing required field, GetParameterInput.Name.\n");
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
