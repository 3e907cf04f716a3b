// XML bodies over the generated test records: the exact text written for
// every kind of member, documents read back into records, and documents
// that are malformed, mistyped, hostile or deeply nested ending in errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"
#include "kez-sdk/service/testquery/testquery.h"
#include "kez-sdk/service/testxml/testxml.h"
#include "tests/sdkgen/wire_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace xu = kez::protocol::xmlutil;

using Texts = sh::List<std::optional<std::string>>;

std::string Build(const sh::Record& r) {
  std::string out;
  auto st = xu::BuildXML(r, out);
  EXPECT_TRUE(st) << st.error().What();
  return out;
}

using XMLBody = sdkgentest::ZeroTokens;

TEST_F(XMLBody, ScalarsAreWrittenExactly) {
  testxml::Scalars s;
  s.SetCount(-5).SetData(std::make_shared<std::string>("\x01\x02")).SetEpoch(sh::TimePoint(1500ms)).SetFlag(false);
  s.SetHeader("located").SetHidden("never").SetIgnored("never").SetRatio(0.1).SetRfc(sh::TimePoint(1s));
  s.SetSmall(0.1f).SetText("a&b<c\n'\"\t\r>").SetWhen(sh::TimePoint(1120ms));
  EXPECT_EQ(Build(s),
            "<Scalars xmlns=\"http://bynk.example/scalars\"><Count>-5</Count><Data>AQI=</Data><Epoch>1.5</Epoch>"
            "<Flag>false</Flag><Ratio>0.1</Ratio><Rfc>Thu, 01 Jan 1970 00:00:01 GMT</Rfc><Small>0.1</Small>"
            "<text>a&amp;b&lt;c&#xA;&#39;&#34;&#x9;&#xD;&gt;</text>"
            "<Token>00000000-0000-4000-8000-000000000000</Token><When>1970-01-01T00:00:01.12Z</When></Scalars>");
  EXPECT_FALSE(s.Token) << "the caller's record keeps its unset token";

  testxml::Scalars empty;
  empty.SetText("").SetToken("mine").SetData(std::make_shared<std::string>());
  EXPECT_EQ(Build(empty),
            "<Scalars xmlns=\"http://bynk.example/scalars\"><Data></Data><text></text><Token>mine</Token></Scalars>")
      << "an empty text writes a start and an end tag";

  testxml::Scalars bad;
  bad.SetJson(std::make_shared<sh::JSONValue>(nlohmann::json{{"a", 1}}));
  std::string out;
  auto st = xu::BuildXML(bad, out);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), R"(unsupported value for param Json: {"a":1} (JSONValue))");
}

TEST_F(XMLBody, ListsMapsAttributesAndNamespaces) {
  testxml::Settings s;
  s.SetVersion(3).SetEntries(sh::Map<std::optional<std::string>>{{"b", "2"}, {"a", "1"}});
  s.SetFlat(sh::Map<std::optional<std::string>>{{"y", "2"}, {"x", "1"}});
  s.SetMatrix({Texts{"a", "b"}, Texts::Empty()});
  sh::Map<sh::Ref<testxml::Owner>> owners;
  owners.Put("k", std::make_shared<testxml::Owner>(testxml::Owner().SetID("1")));
  s.SetOwners(owners);
  s.SetCounts(sh::Map<std::optional<int64_t>>::Empty());
  EXPECT_EQ(Build(s),
            "<Settings version=\"3\"><Counts></Counts>"
            "<Entries><entry><key>a</key><value>1</value></entry><entry><key>b</key><value>2</value></entry></Entries>"
            "<Flat><Name>x</Name><Name>y</Name><Val>1</Val><Val>2</Val></Flat>"
            "<Matrix><member><member>a</member><member>b</member></member><member></member></Matrix>"
            "<OwnersByName><entry><key>k</key><value><ID>1</ID></value></entry></OwnersByName></Settings>");

  testxml::PutBucketAclInput acl;
  auto grantee = std::make_shared<testxml::Grantee>(testxml::Grantee().SetType("CanonicalUser").SetID("i"));
  auto grant = std::make_shared<testxml::Grant>(testxml::Grant().SetGrantee(grantee).SetPermission("READ"));
  acl.SetBucket("b").SetACL("private").SetAccessControlPolicy(std::make_shared<testxml::AccessControlPolicy>(
      testxml::AccessControlPolicy().SetGrants({grant}).SetOwner(
          std::make_shared<testxml::Owner>(testxml::Owner().SetID("o")))));
  EXPECT_EQ(Build(acl),
            "<AccessControlPolicy xmlns=\"http://bynk.example/doc/2006-03-01/\"><AccessControlList><Grant>"
            "<Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"CanonicalUser\"><ID>i</ID>"
            "</Grantee><Permission>READ</Permission></Grant></AccessControlList><Owner><ID>o</ID></Owner>"
            "</AccessControlPolicy>");

  auto del = std::make_shared<testxml::Delete>();
  del->SetObjects({std::make_shared<testxml::ObjectIdentifier>(testxml::ObjectIdentifier().SetKey("k1")),
                   std::make_shared<testxml::ObjectIdentifier>(testxml::ObjectIdentifier().SetKey("k2").SetVersionId("v"))});
  EXPECT_EQ(Build(*del), "<Object><Key>k1</Key></Object><Object><Key>k2</Key><VersionId>v</VersionId></Object>")
      << "a record without an element name of its own is transparent";
  EXPECT_EQ(Build(testxml::DeleteObjectsInput().SetDelete(del)),
            "<Delete xmlns=\"http://bynk.example/doc/2006-03-01/\"><Object><Key>k1</Key></Object><Object><Key>k2</Key>"
            "<VersionId>v</VersionId></Object></Delete>")
      << "the payload member names the element";
}

TEST_F(XMLBody, WhatAddsNoElement) {
  struct Case {
    const char* name;
    std::shared_ptr<sh::Record> rec;
    std::string want;
  };
  auto listsUnset = std::make_shared<testxml::Settings>();
  listsUnset->SetMatrix(sh::List<Texts>::Empty());
  auto flatEmpty = std::make_shared<testxml::DeleteObjectsInput>();
  flatEmpty->SetDelete(std::make_shared<testxml::Delete>(
      testxml::Delete().SetObjects(sh::List<sh::Ref<testxml::ObjectIdentifier>>::Empty())));
  std::vector<Case> cases = {
      {"absent structure payload", std::make_shared<testxml::CreateBucketInput>(
                                       testxml::CreateBucketInput().SetBucket("b")), ""},
      {"only located members", std::make_shared<testxml::LabelsOnly>(testxml::LabelsOnly().SetBucket("b")), ""},
      {"no members: a nameless element", std::make_shared<testxml::PutBucketAclOutput>(), ""},
      {"absent lists and maps", std::make_shared<testxml::Settings>(), "<Settings></Settings>"},
      {"empty list keeps its wrapper", listsUnset, "<Settings><Matrix></Matrix></Settings>"},
      {"empty flattened list", flatEmpty, "<Delete xmlns=\"http://bynk.example/doc/2006-03-01/\"></Delete>"},
  };
  for (auto& c : cases) {
    std::string out;
    ASSERT_TRUE(xu::BuildXML(*c.rec, out)) << c.name;
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(StructToXML, SortedModeOrdersAttributesAndChildren) {
  auto node = xu::XMLNode::NewXMLElement({"", "r"});
  node.Attr = {{{"", "b"}, "2"}, {{"", "a"}, "9"}, {{"", "a"}, "1"}};
  node.AddChild(xu::XMLNode::NewXMLElement({"", "z"}));
  auto& y1 = node.AddChild(xu::XMLNode::NewXMLElement({"", "y"}));
  y1.Text = "1";
  auto& nameless = node.AddChild(xu::XMLNode::NewXMLElement({"", ""}));
  nameless.Text = "lost";
  auto& y2 = node.AddChild(xu::XMLNode::NewXMLElement({"", "y"}));
  y2.Text = "2";
  std::string unsorted, sorted;
  xu::StructToXML(unsorted, node, false);
  xu::StructToXML(sorted, node, true);
  EXPECT_EQ(unsorted, R"(<r b="2" a="9" a="1"><z></z><y>1</y><y>2</y></r>)");
  EXPECT_EQ(sorted, R"(<r a="1" a="9" b="2"><y>1</y><y>2</y><z></z></r>)");
}

template <typename R>
R Read(std::string_view doc, std::string_view wrapper = "") {
  R r;
  auto st = xu::UnmarshalXML(r, doc, wrapper);
  EXPECT_TRUE(st) << st.error().What();
  return r;
}

TEST_F(XMLBody, WrittenRecordsReadBack) {
  testxml::Scalars s;
  s.SetCount(7).SetData(std::make_shared<std::string>("\xff")).SetEpoch(sh::TimePoint(1500ms)).SetFlag(true);
  s.SetRatio(-2.5).SetRfc(sh::TimePoint(2s)).SetSmall(0.25).SetText("x & <y>").SetToken("t").SetWhen(sh::TimePoint(1s));
  auto back = Read<testxml::Scalars>(Build(s));
  s.SetTextAgain("x & <y>");
  EXPECT_EQ(back.String(), s.String()) << "both members named \"text\" read the one element";

  testxml::Settings st;
  st.SetVersion(4).SetEntries(sh::Map<std::optional<std::string>>{{"a", "1"}, {"", ""}});
  st.SetFlat(sh::Map<std::optional<std::string>>{{"x", "1"}, {"y", "2"}});
  st.SetMatrix({Texts{"a"}});
  sh::Map<sh::Ref<testxml::Owner>> owners;
  owners.Put("k", std::make_shared<testxml::Owner>(testxml::Owner().SetID("1").SetDisplayName("d")));
  st.SetOwners(owners);
  auto stBack = Read<testxml::Settings>(Build(st));
  EXPECT_EQ(stBack.String(), st.String());
}

TEST(UnmarshalXML, ElementsTextAndAttributes) {
  auto acl = Read<testxml::GetBucketAclOutput>(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<AccessControlPolicy xmlns=\"http://bynk.example/doc/2006-03-01/\"><Owner><ID>o</ID><Unknown><ID>x</ID>"
      "</Unknown></Owner><AccessControlList><Grant><Grantee xmlns:x=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "x:type=\"Group\" type=\"plain\"><URI>u</URI></Grantee><Permission>READ</Permission></Grant><Grant>"
      "<Permission>WRITE</Permission></Grant></AccessControlList></AccessControlPolicy>");
  ASSERT_EQ(acl.Grants.size(), 2u);
  EXPECT_EQ(acl.Owner->ID, "o") << "unknown elements are skipped with what they hold";
  EXPECT_FALSE(acl.Grants[0]->Grantee->Type) << "attributes are found by the prefix written on them";
  EXPECT_EQ(acl.Grants[0]->Grantee->URI, "u");
  EXPECT_EQ(acl.Grants[1]->Permission, "WRITE");
  EXPECT_EQ(acl.Grants[1]->Grantee, nullptr);

  auto grant = Read<testxml::GetBucketAclOutput>(
      "<r><AccessControlList><Grant><Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:type=\"CanonicalUser\"><ID>i</ID></Grantee></Grant></AccessControlList></r>");
  EXPECT_EQ(grant.Grants[0]->Grantee->Type, "CanonicalUser");

  auto s = Read<testxml::Scalars>(
      "<Scalars><text>a<!-- split -->b</text><Count>+5</Count><Flag>T</Flag><Ratio>infinity</Ratio>"
      "<Hidden>h</Hidden><Ignored>i</Ignored><Data></Data><When>2023-04-01T10:20:30.5+02:00</When></Scalars>");
  EXPECT_EQ(s.Text, "b") << "an element's text is its last run of character data";
  EXPECT_EQ(s.Count, 5);
  EXPECT_EQ(s.Flag, true);
  EXPECT_TRUE(std::isinf(*s.Ratio));
  EXPECT_FALSE(s.Hidden) << "members kept out of XML are not read";
  EXPECT_EQ(s.Ignored, "i") << "the ignore tag keeps a member from being written only";
  ASSERT_TRUE(s.Data);
  EXPECT_EQ(*s.Data, "");
  EXPECT_EQ(s.When, sh::TimePoint(std::chrono::milliseconds(1680337230500)));

  auto cdata = Read<testxml::Scalars>("<S><text><![CDATA[x<y]]></text><TextAgain>q &amp; r</TextAgain></S>");
  EXPECT_EQ(cdata.Text, "x<y");
  EXPECT_EQ(cdata.TextAgain, "x<y");

  auto attr = Read<testxml::Settings>("<Settings version=\"12\"><version>13</version></Settings>");
  EXPECT_EQ(attr.Version, 13) << "a child element is preferred over the attribute";
  EXPECT_EQ(Read<testxml::Settings>("<Settings version=\"12\"/>").Version, 12);
}

TEST(UnmarshalXML, ListsAndMaps) {
  auto list = Read<testxml::ListObjectsOutput>(
      "<ListBucketResult><Name>b</Name><Contents><Key>a</Key><Size>1</Size></Contents><IsTruncated>true"
      "</IsTruncated><Contents><Key>b</Key><Owner><ID>o</ID></Owner></Contents><CommonPrefixes><Prefix>p/"
      "</Prefix></CommonPrefixes></ListBucketResult>");
  ASSERT_EQ(list.Contents.size(), 2u) << "each flattened element adds one item";
  EXPECT_EQ(list.Contents[0]->Size, 1);
  EXPECT_EQ(list.Contents[1]->Owner->ID, "o");
  EXPECT_EQ(list.CommonPrefixes[0]->Prefix, "p/");
  EXPECT_EQ(list.IsTruncated, true);

  auto settings = Read<testxml::Settings>(
      "<Settings><Matrix></Matrix><Entries><entry><value>1</value><key>a</key></entry><entry><key>b</key>"
      "<key>c</key><value>2</value></entry></Entries><Flat><Name>x</Name><Val>9</Val></Flat><Flat><Val>8</Val>"
      "<Name>y</Name></Flat><Counts><entry><key>n</key><value>nan</value></entry><entry><key>m</key><value>3"
      "</value></entry></Counts><OwnersByName/></Settings>");
  EXPECT_FALSE(settings.Matrix) << "an empty wrapper leaves the list absent";
  ASSERT_EQ(settings.Entries.size(), 2u) << "keys and values pair by position";
  EXPECT_EQ(settings.Entries.at("a"), "1");
  EXPECT_EQ(settings.Entries.at("b"), "2");
  EXPECT_EQ(settings.Flat.at("x"), "9");
  EXPECT_EQ(settings.Flat.at("y"), "8");
  ASSERT_EQ(settings.Counts.size(), 2u) << "a map value that cannot be read is stored as read";
  EXPECT_FALSE(settings.Counts.at("n"));
  EXPECT_EQ(settings.Counts.at("m"), 3);
  EXPECT_TRUE(settings.Owners.Present() && settings.Owners.empty()) << "a map element with no entries is empty";

  auto twice = Read<testxml::Settings>(
      "<Settings><Matrix><member><member>a</member></member></Matrix><Matrix><member><member>b</member>"
      "</member><member><member>c</member></member></Matrix></Settings>");
  ASSERT_EQ(twice.Matrix.size(), 2u) << "a repeated wrapper reads its items over the earlier ones";
  EXPECT_EQ(twice.Matrix[0].size(), 1u);
  EXPECT_EQ(twice.Matrix[0][0], "b");
  EXPECT_EQ(twice.Matrix[1][0], "c");
}

TEST(UnmarshalXML, WrapperElement) {
  const char* doc =
      "<CreateUserResponse xmlns=\"urn:q\"><ResponseMetadata><RequestId>r</RequestId></ResponseMetadata>"
      "<CreateUserResult><User><UserName>u</UserName><Tags><member><Key>k</Key><Value>v</Value></member></Tags>"
      "<Settings><entry><key>a</key><value>1</value></entry></Settings></User></CreateUserResult>"
      "<CreateUserResult><User><UserName>second</UserName></User></CreateUserResult></CreateUserResponse>";
  auto out = Read<testquery::CreateUserOutput>(doc, "CreateUserResult");
  ASSERT_NE(out.User, nullptr);
  EXPECT_EQ(out.User->UserName, "u") << "the first wrapper child is read, wherever it is";
  EXPECT_EQ(out.User->Tags[0]->Value, "v");
  EXPECT_EQ(out.User->Settings.at("a"), "1");

  auto root = Read<testquery::CreateUserOutput>("<Root><User><UserName>direct</UserName></User></Root>",
                                                "CreateUserResult");
  EXPECT_EQ(root.User->UserName, "direct") << "without a wrapper child the root itself is read";
}

TEST(UnmarshalXML, EmptyDocumentsFillNothing) {
  for (std::string_view doc : {"", "  \n", "<?xml version=\"1.0\"?>", "<!-- nothing -->"}) {
    testxml::ListObjectsOutput out;
    auto st = xu::UnmarshalXML(out, doc, "");
    EXPECT_TRUE(st) << doc << ": " << st.error().What();
    EXPECT_EQ(out.String(), testxml::ListObjectsOutput().String());
  }
}

TEST(UnmarshalXML, BadDocumentsAreErrors) {
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "<Matrix>";
  std::string laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
      "<r><text>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</text></r>";
  struct Case {
    const char* name;
    std::string doc;
    std::string want;  // part of the error text
  };
  std::vector<Case> cases = {
      {"mismatched tags", "<Scalars><Count>1</Flag></Scalars>", "malformed XML at line 1"},
      {"cut short", "<Scalars><Count>1</Count>", "malformed XML"},
      {"text only", "garbage", "malformed XML"},
      {"two roots", "<a/><b/>", "malformed XML"},
      {"undefined entity", "<Scalars><text>&nope;</text></Scalars>", "malformed XML"},
      {"unbound prefix", "<Scalars><p:text>x</p:text></Scalars>", "malformed XML"},
      {"entity expansion", laughs, "malformed XML"},
      {"integer", "<Scalars><Count>1.5</Count></Scalars>", "not an integer: \"1.5\""},
      {"integer range", "<Scalars><Count>99999999999999999999</Count></Scalars>", "integer out of range"},
      {"boolean", "<Scalars><Flag>yes</Flag></Scalars>", "ParseBool"},
      {"double", "<Scalars><Ratio>1,5</Ratio></Scalars>", "not a number: \"1,5\""},
      {"base64", "<Scalars><Data>AQI</Data></Scalars>", "base64"},
      {"time", "<Scalars><When>yesterday</When></Scalars>", "unable to parse time string"},
      {"json value", "<Scalars><Json>{}</Json></Scalars>", "unsupported value: {} (JSONValue)"},
      {"too deep", "<Settings>" + deep, "nested deeper than 1000 levels"},
  };
  for (auto& c : cases) {
    testxml::Scalars s;
    testxml::Settings st;
    bool settings = c.doc.rfind("<Settings>", 0) == 0;
    auto res = settings ? xu::UnmarshalXML(st, c.doc, "") : xu::UnmarshalXML(s, c.doc, "");
    ASSERT_FALSE(res) << c.name;
    EXPECT_NE(res.error().What().find(c.want), std::string::npos) << c.name << ": " << res.error().What();
  }
  testxml::Scalars partial;
  ASSERT_FALSE(xu::UnmarshalXML(partial, "<S><Count>2</Count><Flag>maybe</Flag><text>t</text></S>", ""));
  EXPECT_EQ(partial.Count, 2) << "what was read before the error stays";
  EXPECT_FALSE(partial.Text) << "reading stops at the first error";
}

// An error document with a root choice and two field paths.
struct Doc final : xu::ErrorDocument {
  std::string Code, Detail;
  std::string root;
  base::Result<bool> Root(const xu::StartTag& tag) override {
    root = tag.String();
    if (tag.Name.Local == "Refused") return base::Fail("refused " + tag.String());
    return tag.Name.Local != "Skip";
  }
  std::string* Field(std::span<const std::string_view> path) override {
    if (path.size() == 1 && path[0] == "Code") return &Code;
    if (path.size() == 2 && path[0] == "Error" && path[1] == "Detail") return &Detail;
    return nullptr;
  }
};

TEST(UnmarshalXMLError, FirstElementOnly) {
  Doc d;
  kez::platform::BytesReader body(
      "<E xmlns=\"urn:e\" a=\"1&amp;2\"><Code> c<!---->1 <b>x</b></Code><Error><Detail>one</Detail></Error>"
      "<Error><Detail>two</Detail></Error></E><junk");
  ASSERT_EQ(xu::UnmarshalXMLError(d, body), nullptr);
  EXPECT_EQ(d.root, "<{urn:e}E a=\"1&amp;2\">");
  EXPECT_EQ(d.Code, " c1 ") << "the element's own character data, joined";
  EXPECT_EQ(d.Detail, "two") << "a later element at the same path wins";

  Doc skip;
  kez::platform::BytesReader skipped("<Skip><Code>x</Code></Skip>");
  ASSERT_EQ(xu::UnmarshalXMLError(skip, skipped), nullptr);
  EXPECT_EQ(skip.Code, "");

  for (const char* empty : {"", " \n "}) {
    Doc e;
    e.Code = "untouched";
    kez::platform::BytesReader r(empty);
    EXPECT_EQ(xu::UnmarshalXMLError(e, r), nullptr);
    EXPECT_EQ(e.Code, "untouched");
  }

  struct Case {
    const char* body;
    std::string cause;
  };
  for (auto& c : std::vector<Case>{{"<Refused x=\"y\"/>", "refused <Refused x=\"y\">"},
                                   {"<E><Code>", "malformed XML"},
                                   {"not xml", "malformed XML"}}) {
    Doc e;
    kez::platform::BytesReader r(c.body);
    auto err = xu::UnmarshalXMLError(e, r);
    auto* u = kez::kezerr::As<kez::kezerr::UnmarshalError>(err);
    ASSERT_NE(u, nullptr) << c.body;
    EXPECT_EQ(u->Code(), "UnmarshalError");
    EXPECT_EQ(u->Message(), "failed to unmarshal error message");
    EXPECT_EQ(u->Bytes(), c.body);
    ASSERT_NE(u->OrigErr(), nullptr);
    EXPECT_NE(u->OrigErr()->What().find(c.cause), std::string::npos) << u->OrigErr()->What();
  }
}

}  // namespace
