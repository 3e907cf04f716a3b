// The endpoint model's JSON form: variant folding, the self-decoding
// fields and their errors.
#include <gtest/gtest.h>

#include "kez-sdk/kez/endpoints/model_json.h"

namespace kez::endpoints {
namespace {

constexpr endpointVariant kFipsDual = fipsVariant | dualStackVariant;

TEST(DefaultsJson, NoVariantsOneEntry) {
  endpointDefaults d;
  ASSERT_TRUE(UnmarshalJSON(d, R"({"hostname": "h", "protocols": ["https"]})"));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d.at(defaultKey{0, 0}).Hostname, "h");

  endpointDefaults empty;
  ASSERT_TRUE(UnmarshalJSON(empty, "{}"));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.at(defaultKey{0, 0}), endpoint{});
}

TEST(DefaultsJson, VariantFolding) {
  endpointDefaults d;
  auto st = UnmarshalJSON(d, R"({
    "hostname": "base", "dnsSuffix": "base.test", "protocols": ["http"], "signatureVersions": ["v2"],
    "credentialScope": {"region": "r1", "service": "s1"}, "sslCommonName": "cn", "deprecated": true,
    "variants": [
      {"hostname": "first", "tags": ["fips"]},
      {"hostname": "later", "tags": ["FIPS"]},
      {"hostname": "both", "dnsSuffix": "ds.test", "tags": ["dualstack", "fips"]},
      {"hostname": "dropped", "tags": ["fips", "gpu"]},
      {"hostname": "untagged", "tags": []},
      {"hostname": "notags"},
      {"hostname": "dual", "tags": ["dualstack", "DUALSTACK"]}
    ]})");
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(d.size(), 4u);  // base, FIPS, FIPS dual-stack, dual-stack

  const endpoint& fips = d.at(defaultKey{fipsVariant, 0});
  EXPECT_EQ(fips.Hostname, "later");
  EXPECT_EQ(fips.DNSSuffix, "");  // never inherited
  EXPECT_EQ(fips.Protocols, std::vector<std::string>{"http"});
  EXPECT_EQ(fips.SignatureVersions, std::vector<std::string>{"v2"});
  EXPECT_EQ(fips.CredentialScope, (credentialScope{"r1", "s1"}));
  EXPECT_EQ(fips.SSLCommonName, "cn");
  EXPECT_EQ(fips.Deprecated, boxedBool::True);

  EXPECT_EQ(d.at(defaultKey{kFipsDual, 0}).Hostname, "both");
  EXPECT_EQ(d.at(defaultKey{kFipsDual, 0}).DNSSuffix, "ds.test");
  EXPECT_EQ(d.at(defaultKey{dualStackVariant, 0}).Hostname, "dual");
  EXPECT_EQ(d.at(defaultKey{0, 0}).Hostname, "base");
  EXPECT_EQ(d.at(defaultKey{0, 0}).DNSSuffix, "base.test");
}

TEST(EndpointsJson, BaseKeepsHostAndSuffixSecondDecodeMerges) {
  serviceEndpoints e;
  ASSERT_TRUE(UnmarshalJSON(e, R"({"a-1": {"hostname": "a", "variants": [{"tags": ["fips"], "hostname": "af"}]},
                                   "b-1": {}})"));
  ASSERT_TRUE(UnmarshalJSON(e, R"({"b-1": {"hostname": "b2"}, "c-1": {"deprecated": false}})"));
  EXPECT_EQ(e.size(), 4u);
  EXPECT_EQ(e.at(endpointKey{"a-1", 0}).Hostname, "a");
  EXPECT_EQ(e.at(endpointKey{"a-1", fipsVariant}).Hostname, "af");
  EXPECT_EQ(e.at(endpointKey{"b-1", 0}).Hostname, "b2");
  EXPECT_EQ(e.at(endpointKey{"c-1", 0}).Deprecated, boxedBool::False);
}

TEST(EndpointsJson, ErrorsStoreNothing) {
  serviceEndpoints e;
  ASSERT_TRUE(UnmarshalJSON(e, R"({"keep": {}})"));
  for (const char* bad : {R"({"x": {"hostname": 5}})", R"({"x": {)", R"({"x": {"protocols": "https"}})",
                          R"({"ok": {}, "x": {"deprecated": "true"}})", "[1]"}) {
    auto st = UnmarshalJSON(e, bad);
    EXPECT_FALSE(st.has_value()) << bad;
    EXPECT_EQ(e.size(), 1u) << bad;
  }
  endpointDefaults d;
  EXPECT_FALSE(UnmarshalJSON(d, R"({"hostname": [1]})").has_value());
  EXPECT_TRUE(d.empty());
}

TEST(BoxedBoolJson, AcceptedForms) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    boxedBool b = boxedBool::Unset;
    ASSERT_TRUE(UnmarshalJSON(b, t)) << t;
    EXPECT_EQ(b, boxedBool::True) << t;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    boxedBool b = boxedBool::Unset;
    ASSERT_TRUE(UnmarshalJSON(b, f)) << f;
    EXPECT_EQ(b, boxedBool::False) << f;
  }
  for (const char* bad : {"\"true\"", "null", "2", "yes", "tRUE"}) {
    boxedBool b = boxedBool::True;
    auto st = UnmarshalJSON(b, bad);
    ASSERT_FALSE(st.has_value()) << bad;
    EXPECT_EQ(b, boxedBool::True);
    EXPECT_NE(st.error().What().find("ParseBool"), std::string::npos);
    EXPECT_NE(st.error().What().find("invalid syntax"), std::string::npos);
  }
  boxedBool b;
  EXPECT_EQ(UnmarshalJSON(b, "\"true\"").error().What(), R"(ParseBool: parsing "\"true\"": invalid syntax)");
}

TEST(RegionRegexJson, QuotesAndCompileErrors) {
  regionRegex re;
  ASSERT_TRUE(UnmarshalJSON(re, R"("^ab\\-\\w+\\-\\d+$")"));
  EXPECT_EQ(re.Pattern, R"(^ab\-\w+\-\d+$)");
  EXPECT_TRUE(re.MatchString("ab-x_1-22"));
  EXPECT_FALSE(re.MatchString("ab-x-y"));

  ASSERT_TRUE(UnmarshalJSON(re, "`^[[:alnum:]]+$`"));
  EXPECT_TRUE(re.MatchString("a1"));

  auto number = UnmarshalJSON(re, "42");
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().What(), "unable to strip quotes from regex, invalid syntax");
  EXPECT_FALSE(re.Empty());  // unchanged

  auto bad = UnmarshalJSON(re, R"("^[a$")");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().What().starts_with("unable to unmarshal region regex, ")) << bad.error().What();
  EXPECT_TRUE(re.Empty());
  EXPECT_FALSE(re.MatchString("a"));
}

TEST(Unquote, Table) {
  struct C {
    const char* in;
    const char* out;  // nullptr: invalid
  };
  for (const C& c : std::vector<C>{
           {R"("a\tb")", "a\tb"},
           {R"("\u00e9\x41\101")", "\u00e9AA"},
           {"`raw\\n`", "raw\\n"},
           {"'x'", "x"},
           {"'\\n'", "\n"},
           {"'xy'", nullptr},
           {R"("a\/b")", nullptr},
           {R"("a"b")", nullptr},
           {"\"abc", nullptr},
           {"``", ""},
           {"x", nullptr},
       }) {
    auto r = detail::Unquote(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(r.has_value()) << c.in;
    } else {
      ASSERT_TRUE(r.has_value()) << c.in;
      EXPECT_EQ(*r, c.out) << c.in;
    }
  }
}

TEST(VariantTags, Table) {
  struct C {
    std::vector<std::string> tags;
    endpointVariant bits;
    bool unknown;
  };
  for (const C& c : std::vector<C>{
           {{}, 0, true},
           {{"fips"}, fipsVariant, false},
           {{"Fips", "fips"}, fipsVariant, false},
           {{"dualstack"}, dualStackVariant, false},
           {{"fips", "DualStack"}, kFipsDual, false},
           {{"fips", "other"}, fipsVariant, true},
           {{"fip\xC5\xBF"}, fipsVariant, false},  // long s folds to s
       }) {
    auto [bits, unknown] = parseVariantTags(c.tags);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(unknown, c.unknown);
  }
}

TEST(PartitionJson, FillsEveryField) {
  partition p;
  auto st = DecodePartition(p, R"({
    "partition": "x", "partitionName": "X", "dnsSuffix": "x.test", "regionRegex": "^x\\-\\d+$",
    "defaults": {"hostname": "{service}.{region}.{dnsSuffix}"},
    "regions": {"x-1": {"description": "One"}},
    "services": {"s": {"partitionEndpoint": "x-global", "isRegionalized": false,
                       "defaults": {"protocols": ["https"]},
                       "endpoints": {"x-global": {"hostname": "s.x.test"}}},
                 "t": {"isRegionalized": true, "endpoints": {"x-1": {}}}},
    "unknownKey": [1, 2]})");
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(p.ID, "x");
  EXPECT_EQ(p.Name, "X");
  EXPECT_TRUE(p.RegionRegex.MatchString("x-1"));
  EXPECT_EQ(p.Regions->at("x-1").Description, "One");
  EXPECT_EQ(p.Services->at("s").IsRegionalized, boxedBool::False);
  EXPECT_EQ(p.Services->at("t").IsRegionalized, boxedBool::True);
  EXPECT_EQ(p.Services->at("s").PartitionEndpoint, "x-global");
  auto r = p.EndpointFor("s", "x-1");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://s.x.test");

  partition bad;
  EXPECT_FALSE(DecodePartition(bad, R"({"services": {"s": {"isRegionalized": "no"}}})").has_value());
  EXPECT_FALSE(DecodePartition(bad, R"({"partition": 7})").has_value());
  EXPECT_FALSE(DecodePartition(bad, "{").has_value());
}

}  // namespace
}  // namespace kez::endpoints
