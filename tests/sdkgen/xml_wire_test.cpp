// Generated clients of the query, compute-query and REST-XML test models on
// the wire: requests exactly as the loopback server receives them, XML
// responses decoded into records, and both XML error dialects turned into
// coded errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/service/testkuvo/testkuvo.h"
#include "kez-sdk/service/testquery/testquery.h"
#include "kez-sdk/service/testxml/testxml.h"
#include "tests/sdkgen/wire_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using Texts = sh::List<std::optional<std::string>>;

const char* kForm = "application/x-www-form-urlencoded; charset=utf-8";

TEST_F(Wire, QueryRequestAndResponseAreExact) {
  server.Script({srv::Reply::Status(200, R"(<CreateUserResponse xmlns="https://testquery.example/doc/2010-05-08/">
  <CreateUserResult>
    <User><UserName>u</UserName><Arn>trinq:kez:testquery::123:user/u</Arn><CreateDate>2024-01-02T03:04:05Z</CreateDate>
      <Enabled>true</Enabled><Quota>1.5</Quota><Tags><member><Key>k</Key><Value>v</Value></member></Tags>
      <Settings><entry><key>a</key><value>1</value></entry></Settings></User>
  </CreateUserResult>
  <ResponseMetadata><RequestId>rid-body</RequestId></ResponseMetadata>
</CreateUserResponse>)")
                     .Header("X-Vupn-Requestid", "rid-hdr")});
  testquery::Client c(Cfg());
  auto in = std::make_shared<testquery::CreateUserInput>();
  in->SetAttributes(sh::Map<std::optional<std::string>>{{"k", "v"}}).SetCount(5);
  in->SetData(std::make_shared<std::string>("\x01\x02")).SetEmpty(Texts::Empty()).SetEnabled(true);
  in->SetEpoch(sh::TimePoint(1500ms)).SetFlat({"a", "b"}).SetFlatNamed({"c"}).SetItems({"i"});
  in->SetLabels(sh::Map<std::optional<std::string>>{{"x", "1"}}).SetNames({"a b", "c*~/"});
  in->SetParent(std::make_shared<testquery::Parent>(testquery::Parent().SetChild("ch"))).SetRatio(0.1f);
  in->SetTags({std::make_shared<testquery::Tag>(testquery::Tag().SetKey("k").SetValue("v"))});
  in->SetText("a b*~/").SetUserName("u").SetWhen(sh::TimePoint(1120ms));

  auto [out, err] = c.CreateUser(in);
  ASSERT_EQ(err, nullptr) << err->What();
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/");
  EXPECT_EQ(r.Header("Content-Type"), kForm);
  EXPECT_EQ(r.Body,
            "Action=CreateUser&Attributes.entry.1.key=k&Attributes.entry.1.value=v&Count=5&Data=AQI%3D&Empty="
            "&Enabled=true&Entry.1=a&Entry.2=b&Epoch=1.5&Items.Item.1=i&Labels.1.Name=x&Labels.1.Val=1"
            "&Names.member.1=a+b&Names.member.2=c%2A~%2F&Parent.Child=ch&Ratio=0.1&Tags.member.1.Key=k"
            "&Tags.member.1.Value=v&Text=a+b%2A~%2F&Thing.1=c&Token=00000000-0000-4000-8000-000000000000"
            "&UserName=u&Version=2010-05-08&When=1970-01-01T00%3A00%3A01.12Z");
  EXPECT_FALSE(in->Token);

  ASSERT_NE(out->User, nullptr);
  EXPECT_EQ(out->User->UserName, "u");
  EXPECT_EQ(out->User->Arn, "trinq:kez:testquery::123:user/u");
  EXPECT_EQ(out->User->CreateDate, sh::TimePoint(std::chrono::seconds(1704164645)));
  EXPECT_EQ(out->User->Enabled, true);
  EXPECT_EQ(out->User->Quota, 1.5);
  EXPECT_EQ(out->User->Tags[0]->Key, "k");
  EXPECT_EQ(out->User->Settings.at("a"), "1");
}

TEST_F(Wire, QueryPagesPresigningAndDiscardedBodies) {
  server.Script({srv::Reply::Status(200, "<ListUsersResponse><ListUsersResult><IsTruncated>true</IsTruncated>"
                                         "<Marker>m 1</Marker><Users><member><UserName>a</UserName></member></Users>"
                                         "</ListUsersResult></ListUsersResponse>"),
                 srv::Reply::Status(200, "<ListUsersResponse><ListUsersResult><IsTruncated>false</IsTruncated>"
                                         "<Users><member><UserName>b</UserName></member></Users>"
                                         "</ListUsersResult></ListUsersResponse>")});
  testquery::Client c(Cfg());
  std::vector<std::string> names;
  auto err = c.ListUsersPages(std::make_shared<testquery::ListUsersInput>(testquery::ListUsersInput().SetMaxItems(1)),
                              [&](testquery::ListUsersOutput& page, bool) {
                                for (auto u : page.Users) names.push_back(*u->UserName);
                                return true;
                              });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Body, "Action=ListUsers&MaxItems=1&Version=2010-05-08");
  EXPECT_EQ(reqs[1].Body, "Action=ListUsers&Marker=m+1&MaxItems=1&Version=2010-05-08");

  auto [req, out] = c.DeleteUserRequest(
      std::make_shared<testquery::DeleteUserInput>(testquery::DeleteUserInput().SetUserName("u")));
  auto [url, perr] = req->Presign(15min);
  ASSERT_EQ(perr, nullptr) << perr->What();
  EXPECT_EQ(req->HTTPRequest->Method, "GET");
  EXPECT_NE(url.find("/?Action=DeleteUser&UserName=u&Version=2010-05-08"), std::string::npos) << url;
  EXPECT_FALSE(req->HTTPRequest->Headers.Has("Content-Type"));

  server.Script({srv::Reply::Status(200, "<not xml")});
  auto [del, derr] = c.DeleteUser(std::make_shared<testquery::DeleteUserInput>(testquery::DeleteUserInput().SetUserName("u")));
  EXPECT_EQ(derr, nullptr) << "an operation without output throws its body away unread";
}

TEST_F(Wire, KuvoQueryRequestResponseAndPages) {
  server.Script({srv::Reply::Status(200, R"(<DescribeInstancesResponse xmlns="http://kuvo.example/doc/2016-11-15/">
  <requestId>r-1</requestId>
  <reservationSet><item><reservationId>res-1</reservationId><instancesSet><item><instanceId>i-1</instanceId>
    <instanceState><code>16</code><name>running</name></instanceState><launchTime>2024-01-02T03:04:05.000Z</launchTime>
    <tagSet><item><key>Name</key><value>web</value></item></tagSet></item></instancesSet></item></reservationSet>
  <nextToken>t2</nextToken>
</DescribeInstancesResponse>)"),
                 srv::Reply::Status(200, "<DescribeInstancesResponse><reservationSet/></DescribeInstancesResponse>")
                     .Header("X-Vup-Request-Id", "kr-2")});
  testkuvo::Client c(Cfg());
  auto in = std::make_shared<testkuvo::DescribeInstancesInput>();
  in->SetAttributes(sh::Map<std::optional<std::string>>{{"k", "v"}}).SetDryRun(true);
  in->SetFilters({std::make_shared<testkuvo::Filter>(testkuvo::Filter().SetName("n").SetValues({"v1", "v2"}))});
  in->SetGroupNames({"g1", "g2"}).SetInstanceIds({"i-1"}).SetMaxResults(5);
  in->SetPlacement(std::make_shared<testkuvo::Placement>(testkuvo::Placement().SetAvailabilityZone("z")));
  in->SetZones(Texts::Empty());

  std::vector<std::shared_ptr<testkuvo::DescribeInstancesOutput>> pages;
  auto err = c.DescribeInstancesPages(in, [&](testkuvo::DescribeInstancesOutput& page, bool) {
    pages.push_back(std::static_pointer_cast<testkuvo::DescribeInstancesOutput>(sh::CopyOf(page)));
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Content-Type"), kForm);
  EXPECT_EQ(reqs[0].Body,
            "Action=DescribeInstances&Attribute.1.key=k&Attribute.1.value=v&DryRun=true&Filter.1.Name=n"
            "&Filter.1.Value.1=v1&Filter.1.Value.2=v2&GroupName.1=g1&GroupName.2=g2&MaxResults=5"
            "&Placement.AvailabilityZone=z&Version=2016-11-15&Zone=&instanceId.1=i-1");
  EXPECT_NE(reqs[1].Body.find("&NextToken=t2&"), std::string::npos) << reqs[1].Body;

  ASSERT_EQ(pages.size(), 2u);
  auto& first = *pages[0];
  EXPECT_EQ(first.NextToken, "t2");
  ASSERT_EQ(first.Reservations.size(), 1u);
  auto inst = first.Reservations[0]->Instances[0];
  EXPECT_EQ(first.Reservations[0]->ReservationId, "res-1");
  EXPECT_EQ(inst->InstanceId, "i-1");
  EXPECT_EQ(inst->State->Code, 16);
  EXPECT_EQ(inst->State->Name, "running");
  EXPECT_EQ(inst->LaunchTime, sh::TimePoint(std::chrono::seconds(1704164645)));
  EXPECT_EQ(inst->Tags[0]->Value, "web");
  EXPECT_FALSE(pages[1]->Reservations);
}

const char* kACL =
    "<AccessControlPolicy xmlns=\"http://bynk.example/doc/2006-03-01/\"><AccessControlList><Grant>"
    "<Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"CanonicalUser\"><ID>i</ID>"
    "</Grantee><Permission>READ</Permission></Grant></AccessControlList><Owner><ID>o</ID></Owner>"
    "</AccessControlPolicy>";

TEST_F(Wire, RestXmlStructurePayloads) {
  server.Script({srv::Reply::Status(200, "ignored"), srv::Reply::Status(200, kACL)});
  testxml::Client c(Cfg());
  auto grantee = std::make_shared<testxml::Grantee>(testxml::Grantee().SetType("CanonicalUser").SetID("i"));
  auto policy = std::make_shared<testxml::AccessControlPolicy>(
      testxml::AccessControlPolicy()
          .SetGrants({std::make_shared<testxml::Grant>(testxml::Grant().SetGrantee(grantee).SetPermission("READ"))})
          .SetOwner(std::make_shared<testxml::Owner>(testxml::Owner().SetID("o"))));
  auto [put, err] = c.PutBucketAcl(std::make_shared<testxml::PutBucketAclInput>(
      testxml::PutBucketAclInput().SetBucket("b").SetACL("private").SetAccessControlPolicy(policy)));
  ASSERT_EQ(err, nullptr) << err->What();
  auto [got, gerr] = c.GetBucketAcl(std::make_shared<testxml::GetBucketAclInput>(testxml::GetBucketAclInput().SetBucket("b")));
  ASSERT_EQ(gerr, nullptr) << gerr->What();

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Method, "PUT");
  EXPECT_EQ(reqs[0].Target, "/b?acl=");
  EXPECT_EQ(reqs[0].Header("X-Vup-Acl"), "private");
  EXPECT_EQ(reqs[0].Body, kACL);
  EXPECT_EQ(reqs[1].Method, "GET");
  EXPECT_EQ(reqs[1].Body, "");
  ASSERT_EQ(got->Grants.size(), 1u);
  EXPECT_EQ(got->Grants[0]->Grantee->Type, "CanonicalUser");
  EXPECT_EQ(got->Grants[0]->Grantee->ID, "i");
  EXPECT_EQ(got->Owner->ID, "o");

  server.Script({srv::Reply::Status(200, "").Header("Location", "/b1"),
                 srv::Reply::Status(200, "").Header("Location", "/b2")});
  auto [cb1, e1] = c.CreateBucket(std::make_shared<testxml::CreateBucketInput>(testxml::CreateBucketInput().SetBucket("b1")));
  ASSERT_EQ(e1, nullptr) << e1->What();
  auto [cb2, e2] = c.CreateBucket(std::make_shared<testxml::CreateBucketInput>(
      testxml::CreateBucketInput().SetBucket("b2").SetCreateBucketConfiguration(
          std::make_shared<testxml::CreateBucketConfiguration>(
              testxml::CreateBucketConfiguration().SetLocationConstraint("r2")))));
  ASSERT_EQ(e2, nullptr) << e2->What();
  reqs = server.Requests();
  EXPECT_EQ(reqs[2].Body, "") << "an absent structure payload sends no body";
  EXPECT_EQ(cb1->Location, "/b1");
  EXPECT_EQ(reqs[3].Body, "<CreateBucketConfiguration xmlns=\"http://bynk.example/doc/2006-03-01/\"><LocationConstraint>"
                          "r2</LocationConstraint></CreateBucketConfiguration>");
  EXPECT_EQ(cb2->Location, "/b2");
}

TEST_F(Wire, RestXmlListingAndFlattenedLists) {
  server.Script({srv::Reply::Status(200, R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://bynk.example/doc/2006-03-01/"><Name>b</Name><Prefix>p</Prefix><Marker>m</Marker>
<MaxKeys>2</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated><NextMarker>p/k2</NextMarker>
<Contents><Key>p/k1</Key><LastModified>2024-01-02T03:04:05.000Z</LastModified><ETag>&quot;e1&quot;</ETag>
<Size>10</Size><Owner><ID>o</ID><DisplayName>d</DisplayName></Owner><StorageClass>STANDARD</StorageClass></Contents>
<Contents><Key>p/k2</Key><Size>0</Size></Contents><CommonPrefixes><Prefix>p/d/</Prefix></CommonPrefixes>
</ListBucketResult>)")
                     .Header("x-vup-request-charged", "requester")
                     .Header("X-Vupn-Requestid", "lr")});
  testxml::Client c(Cfg());
  auto [out, err] = c.ListObjects(std::make_shared<testxml::ListObjectsInput>(
      testxml::ListObjectsInput().SetBucket("b").SetDelimiter("/").SetMarker("m").SetMaxKeys(2).SetPrefix("p")));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(server.Requests().at(0).Target, "/b?delimiter=%2F&marker=m&max-keys=2&prefix=p");
  EXPECT_EQ(out->Name, "b");
  EXPECT_EQ(out->IsTruncated, true);
  EXPECT_EQ(out->NextMarker, "p/k2");
  EXPECT_EQ(out->RequestCharged, "requester");
  ASSERT_EQ(out->Contents.size(), 2u);
  EXPECT_EQ(out->Contents[0]->ETag, "\"e1\"");
  EXPECT_EQ(out->Contents[0]->LastModified, sh::TimePoint(std::chrono::seconds(1704164645)));
  EXPECT_EQ(out->Contents[0]->Owner->DisplayName, "d");
  EXPECT_EQ(out->Contents[1]->Size, 0);
  EXPECT_EQ(out->CommonPrefixes[0]->Prefix, "p/d/");

  server.Script({srv::Reply::Status(200, "<DeleteResult><Deleted><Key>k1</Key></Deleted><Error><Key>k2</Key>"
                                         "<Code>AccessDenied</Code><Message>no</Message></Error></DeleteResult>")});
  auto del = std::make_shared<testxml::Delete>();
  del->SetQuiet(false).SetObjects(
      {std::make_shared<testxml::ObjectIdentifier>(testxml::ObjectIdentifier().SetKey("k1")),
       std::make_shared<testxml::ObjectIdentifier>(testxml::ObjectIdentifier().SetKey("k2").SetVersionId("v"))});
  auto [dout, derr] = c.DeleteObjects(std::make_shared<testxml::DeleteObjectsInput>(
      testxml::DeleteObjectsInput().SetBucket("b").SetDelete(del).SetMFA("m 1")));
  ASSERT_EQ(derr, nullptr) << derr->What();
  auto r = server.Requests().at(1);
  EXPECT_EQ(r.Target, "/b?delete=");
  EXPECT_EQ(r.Header("X-Vup-Mfa"), "m 1");
  EXPECT_EQ(r.Body, "<Delete xmlns=\"http://bynk.example/doc/2006-03-01/\"><Object><Key>k1</Key></Object><Object>"
                    "<Key>k2</Key><VersionId>v</VersionId></Object><Quiet>false</Quiet></Delete>");
  EXPECT_EQ(dout->Deleted[0]->Key, "k1");
  EXPECT_EQ(dout->Errors[0]->Code, "AccessDenied");
}

TEST_F(Wire, RestXmlRawPayloads) {
  server.Script({srv::Reply::Status(204, "ignored"), srv::Reply::Status(200, R"({"Statement":[]})"),
                 srv::Reply::Status(200, "").Header("ETag", "\"e\""),
                 srv::Reply::Status(200, "<Settings version=\"2\"><Entries><entry><key>a</key><value>1</value>"
                                         "</entry></Entries></Settings>"),
                 srv::Reply::Status(200, "<NoPayloadOutput><Name>x</Name></NoPayloadOutput>")
                     .Header("X-Vupn-Requestid", "h1")});
  testxml::Client c(Cfg());
  auto [pp, e1] = c.PutBucketPolicy(std::make_shared<testxml::PutBucketPolicyInput>(
      testxml::PutBucketPolicyInput().SetBucket("b").SetPolicy(R"({"Version":"1 & 2"})")));
  ASSERT_EQ(e1, nullptr) << e1->What();
  auto [gp, e2] = c.GetBucketPolicy(std::make_shared<testxml::GetBucketPolicyInput>(testxml::GetBucketPolicyInput().SetBucket("b")));
  ASSERT_EQ(e2, nullptr) << e2->What();
  EXPECT_EQ(gp->Policy, R"({"Statement":[]})") << "a text payload is the body as it came";
  auto [po, e3] = c.PutObject(std::make_shared<testxml::PutObjectInput>(
      testxml::PutObjectInput().SetBucket("b").SetKey("dir/a b").SetContentType("application/octet-stream")
          .SetBody(std::make_shared<std::string>("<raw>\x00", 6))
          .SetMetadata(sh::Map<std::optional<std::string>>{{"color", "red"}})));
  ASSERT_EQ(e3, nullptr) << e3->What();
  EXPECT_EQ(po->ETag, "\"e\"");
  auto [ps, e4] = c.PutSettings(std::make_shared<testxml::PutSettingsInput>(
      testxml::PutSettingsInput().SetBucket("b").SetSettings(std::make_shared<testxml::Settings>(
          testxml::Settings().SetVersion(1).SetMatrix(sh::List<Texts>::Empty())))));
  ASSERT_EQ(e4, nullptr) << e4->What();
  EXPECT_EQ(ps->Status, 200);
  ASSERT_NE(ps->Settings, nullptr) << "the document's root is the structure payload";
  EXPECT_EQ(ps->Settings->Version, 2);
  EXPECT_EQ(ps->Settings->Entries.at("a"), "1");
  auto [hl, e5] = c.GetLabels(std::make_shared<testxml::LabelsOnly>(testxml::LabelsOnly().SetBucket("b").SetHeader("h")));
  ASSERT_EQ(e5, nullptr) << e5->What();
  EXPECT_FALSE(hl->Name) << "an output without payload reads nothing from the body";
  EXPECT_EQ(hl->RequestId, "h1");

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[0].Body, R"({"Version":"1 & 2"})");
  EXPECT_EQ(reqs[2].Target, "/b/dir/a%20b");
  EXPECT_EQ(reqs[2].Body, std::string("<raw>\x00", 6));
  EXPECT_EQ(reqs[2].Header("X-Vup-Meta-Color"), "red");
  EXPECT_EQ(reqs[3].Body, "<Settings version=\"1\"><Matrix></Matrix></Settings>");
  EXPECT_EQ(reqs[4].Body, "") << "an input of labels and headers only sends no body";
  EXPECT_EQ(reqs[4].Header("X-Vup-Header"), "h");
}

struct ErrCase {
  const char* name;
  srv::Reply reply;
  std::string code, message, request_id;
  std::string cause;  // part of the cause's text, for decoding failures
};

void ExpectFailure(const ErrCase& c, const kez::kezerr::Err& err) {
  ASSERT_NE(err, nullptr) << c.name;
  auto* f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
  ASSERT_NE(f, nullptr) << c.name << ": " << err->What();
  EXPECT_EQ(f->Code(), c.code) << c.name;
  EXPECT_EQ(f->Message(), c.message) << c.name;
  EXPECT_EQ(f->StatusCode(), c.reply.status) << c.name;
  EXPECT_EQ(f->RequestID(), c.request_id) << c.name;
  if (c.cause.empty()) {
    EXPECT_EQ(f->OrigErr(), nullptr) << c.name;
  } else {
    ASSERT_NE(f->OrigErr(), nullptr) << c.name;
    EXPECT_NE(f->OrigErr()->What().find(c.cause), std::string::npos) << c.name << ": " << f->OrigErr()->What();
  }
}

TEST_F(Wire, QueryErrorDocuments) {
  std::vector<ErrCase> cases = {
      {"error response", srv::Reply::Status(404, "<ErrorResponse xmlns=\"urn:q\"><Error><Type>Sender</Type><Code> "
                                                 "NoSuchEntity\n</Code><Message>\n user u cannot be found </Message>"
                                                 "</Error><RequestId>rid-doc</RequestId></ErrorResponse>")
                             .Header("X-Vupn-Requestid", "rid-hdr"),
       "NoSuchEntity", "user u cannot be found", "rid-doc", ""},
      {"request id from the header", srv::Reply::Status(400, "<ErrorResponse><Error><Code>Throttling</Code>"
                                                             "</Error></ErrorResponse>")
                                         .Header("X-Vupn-Requestid", "rid-hdr"),
       "Throttling", "", "rid-hdr", ""},
      {"service unavailable", srv::Reply::Status(503, "<ServiceUnavailableException><Code>x</Code>"
                                                      "</ServiceUnavailableException>"),
       "ServiceUnavailableException", "service is unavailable", "", ""},
      {"empty body", srv::Reply::Status(500, ""), "", "", "", ""},
      {"other root", srv::Reply::Status(400, "<Fault a=\"1\"><Code>x</Code></Fault>").Header("X-Vupn-Requestid", "h"),
       "SerializationError", "failed to unmarshal error message", "h", "unknown error response tag, <Fault a=\"1\">"},
      {"malformed", srv::Reply::Status(400, "<ErrorResponse><Error>"), "SerializationError",
       "failed to unmarshal error message", "", "malformed XML"},
  };
  testquery::Client c(Cfg());
  for (auto& cs : cases) {
    server.Script({cs.reply});
    auto [out, err] = c.DeleteUser(std::make_shared<testquery::DeleteUserInput>(testquery::DeleteUserInput().SetUserName("u")));
    ExpectFailure(cs, err);
  }
  server.Script({srv::Reply::Status(400, "<Fault/>")});
  auto fault = c.DeleteUser(std::make_shared<testquery::DeleteUserInput>(testquery::DeleteUserInput().SetUserName("u"))).second;
  auto cause = kez::kezerr::As<kez::kezerr::Error>(fault)->OrigErr();
  auto* u = kez::kezerr::As<kez::kezerr::UnmarshalError>(cause);
  ASSERT_NE(u, nullptr) << "the cause carries the bytes read";
  EXPECT_EQ(u->Bytes(), "<Fault/>");

  server.Script({srv::Reply::Status(200, "<CreateUserResponse><CreateUserResult><User><Enabled>maybe</Enabled>")
                     .Header("X-Vupn-Requestid", "bad")});
  auto [out, err] = c.CreateUser(std::make_shared<testquery::CreateUserInput>(testquery::CreateUserInput().SetUserName("u")));
  ExpectFailure({"bad response", srv::Reply::Status(200), "SerializationError", "failed decoding Query response", "bad",
                 "ParseBool"},
                err);
}

TEST_F(Wire, KuvoQueryErrorDocuments) {
  std::vector<ErrCase> cases = {
      {"last error counts", srv::Reply::Status(400, "<Response><Errors><Error><Code>A</Code><Message>first</Message>"
                                                    "</Error><Error><Code>InvalidInstanceID.NotFound</Code><Message>"
                                                    "The instance ID 'i-1' does not exist</Message></Error></Errors>"
                                                    "<RequestID>kr-1</RequestID></Response>"),
       "InvalidInstanceID.NotFound", "The instance ID 'i-1' does not exist", "kr-1", ""},
      {"no request id in the document", srv::Reply::Status(400, "<Response><Errors><Error><Code>Blocked</Code>"
                                                                "</Error></Errors></Response>")
                                            .Header("X-Vupn-Requestid", "hdr"),
       "Blocked", "", "", ""},
      {"query dialect refused", srv::Reply::Status(400, "<ErrorResponse/>").Header("X-Vup-Request-Id", "alt"),
       "SerializationError", "failed to unmarshal error message", "alt", "want <Response>"},
  };
  testkuvo::Client c(Cfg());
  for (auto& cs : cases) {
    server.Script({cs.reply});
    auto [out, err] = c.DescribeInstances(nullptr);
    ExpectFailure(cs, err);
  }
  server.Script({srv::Reply::Status(200, "<R><nextToken>").Header("X-Vup-Request-Id", "alt")});
  auto [out, err] = c.DescribeInstances(nullptr);
  ExpectFailure({"bad response", srv::Reply::Status(200), "SerializationError", "failed decoding Kuvo Query response",
                 "alt", "malformed XML"},
                err);
}

TEST_F(Wire, RestXmlErrors) {
  testxml::Client c(Cfg());
  server.Script({srv::Reply::Status(403, "<ErrorResponse><Error><Code>AccessDenied</Code><Message>Access Denied"
                                         "</Message></Error></ErrorResponse>")
                     .Header("X-Vup-Request-Id", "x1")});
  auto [out, err] = c.GetBucketAcl(std::make_shared<testxml::GetBucketAclInput>(testxml::GetBucketAclInput().SetBucket("b")));
  ExpectFailure({"error response", srv::Reply::Status(403), "AccessDenied", "Access Denied", "x1", ""}, err);

  server.Script({srv::Reply::Status(200, "<AccessControlPolicy><Owner>").Header("X-Vupn-Requestid", "x2")});
  std::tie(out, err) = c.GetBucketAcl(std::make_shared<testxml::GetBucketAclInput>(testxml::GetBucketAclInput().SetBucket("b")));
  ExpectFailure({"bad response", srv::Reply::Status(200), "SerializationError", "failed to decode REST XML response",
                 "x2", "malformed XML"},
                err);

  auto [req, o] = c.PutScalarsRequest(std::make_shared<testxml::PutScalarsInput>(
      testxml::PutScalarsInput().SetBucket("b").SetScalars(std::make_shared<testxml::Scalars>(
          testxml::Scalars().SetJson(std::make_shared<sh::JSONValue>(sh::JSONValue::object()))))));
  req->RequestID = "before";
  ExpectFailure({"unwritable input", srv::Reply::Status(0), "SerializationError", "failed to encode rest XML request",
                 "before", "unsupported value for param Json"},
                req->Send());
  EXPECT_EQ(server.Requests().size(), 2u) << "an input that cannot be written is never sent";
}

}  // namespace
