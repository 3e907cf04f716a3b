// The one-pass JSON reader against the document reader on the same bodies:
// every body ends in the same values and the same error through
// UnmarshalJSON, the one-pass reader takes the ordinary bodies itself, and
// where it gives a body up the record is as it was before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/private/protocol/json/jsonutil/decode.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/service/testsvc/testsvc.h"

namespace {

namespace sh = kez::protocol::shape;
namespace ju = kez::protocol::jsonutil;

struct Kind {
  const char* name;
  std::function<std::shared_ptr<sh::Record>()> make;
  bool fold;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"thing", [] { return std::make_shared<testsvc::PutThingOutput>(); }, false},
      {"listing", [] { return std::make_shared<testsvc::ListThingsOutput>(); }, false},
      {"text_payload", [] { return std::make_shared<testsvc::UploadBlobOutput>(); }, false},
      {"record_payload", [] { return std::make_shared<testsvc::PutPolicyInput>(); }, false},
      {"exception_any_case", [] { return std::make_shared<testsvc::ResourceNotFoundException>(); }, true},
      {"thing_any_case", [] { return std::make_shared<testsvc::PutThingOutput>(); }, true},
  };
  return kinds;
}

std::string Outcome(const base::Status& st) { return st ? "ok" : "error: " + st.error().What(); }

// Bodies the one-pass reader must take itself, for the record kind named.
struct Clean {
  const char* kind;
  std::string body;
};

TEST(EventDecode, SameOutcomeAsTheDocumentReader) {
  std::vector<std::string> bodies = {
      "null",
      "{}",
      R"({"count":-1.9,"created":1.5,"ratio":2,"enabled":true,"updated":"2024-01-02T03:04:05Z"} tail)",
      R"({"count":9223372036854775807})",
      R"({"count":-9223372036854775808,"ratio":18446744073709551615})",
      R"({"count":1e300})",
      R"({"created":1e300})",
      R"({"ratio":"NaN"})",
      R"({"ratio":"-infinity"})",
      R"({"ratio":"lots"})",
      R"({"data":"aGVsbG8="})",
      R"({"data":"***"})",
      R"({"attributes":"{\"a\":[1,{\"b\":null}]}"})",
      R"({"attributes":"{oops"})",
      R"({"items":[{"Id":1,"Name":"a","Tags":["x",null,"y"]},null,{"Tags":[]}]})",
      R"({"items":{"a":1}})",
      R"({"items":[1]})",
      R"({"matrix":[["a","b"],[],null,["c"]]})",
      R"({"matrix":[["a",1]]})",
      R"({"ownersByName":{"a":{"Id":1},"b":null,"c":{"Name":"n","Tags":["t"]}}})",
      R"({"ownersByName":{"a":{"Id":"x"},"b":{"Id":2}}})",
      R"({"ownersByName":{"a":{"Id":1},"a":{"Name":"second"}}})",
      R"({"ownersByName":[1]})",
      R"({"owner":{"Id":1,"Id":2}})",
      R"({"owner":{"Id":1},"owner":{"Name":"n"}})",
      R"({"owner":"x"})",
      R"({"owner":{"Name":"n","Unknown":{"deep":[[{}]]}}})",
      R"({"count":{}})",
      R"({"count":[]})",
      R"({"Count":3,"COUNT":4})",
      R"({"Count":3})",
      R"({"Message":"m","resourceid":"r","RetryAfter":5})",
      R"({"message":"exact","MESSAGE":"upper"})",
      R"({"nextToken":"t","things":[{"Id":1,"Name":"a","Tags":["x"]},{"Id":2}]})",
      R"({"nextToken":5})",
      R"("text")",
      R"({"Text":"t"})",
      R"({"Id":7,"Name":"policy","Tags":["p"]})",
      R"({"Id":7,"Name":)",
      R"([1,2])",
      "true",
      R"({"count":1,})",
      R"({"count":1} {"count":2})",
      R"({"count":"\ud800"})",
      "{\"count\":\"\xff\"}",
      R"({"status":5,"ETag":"e","x-vup-meta-":{"a":"b"}})",
      std::string(1001, '[') + std::string(1001, ']'),
      R"({"matrix":)" + std::string(998, '[') + std::string(998, ']') + "}",
      R"({"matrix":)" + std::string(999, '[') + std::string(999, ']') + "}",
      R"({"owner":{"Tags":[)" + std::string(997, '[') + std::string(997, ']') + "]}}",
  };
  for (const auto& kind : Kinds()) {
    for (const auto& body : bodies) {
      auto viaEvents = kind.make();
      auto viaTree = kind.make();
      auto fast = kind.fold ? ju::UnmarshalJSONCaseInsensitive(*viaEvents, body) : ju::UnmarshalJSON(*viaEvents, body);
      auto slow = ju::detail::DecodeTree(*viaTree, body, kind.fold);
      std::string label = std::string(kind.name) + " " + body.substr(0, 80);
      EXPECT_EQ(Outcome(fast), Outcome(slow)) << label;
      EXPECT_EQ(viaEvents->String(), viaTree->String()) << label;

      auto given = kind.make();
      auto before = given->String();
      if (!ju::detail::DecodeEvents(*given, body, kind.fold)) {
        EXPECT_EQ(given->String(), before) << "given up, yet changed: " << label;
      }
    }
  }
}

TEST(EventDecode, TakesOrdinaryBodiesItself) {
  std::vector<Clean> cases = {
      {"thing", R"({"count":-1.9,"created":1.5,"ratio":2,"enabled":null,"updated":"2024-01-02T03:04:05Z"})"},
      {"thing", R"({"items":[{"Id":1,"Tags":["x",null]},null],"matrix":[[],["a"]],"unknown":{"x":[1,{}]}})"},
      {"thing", R"({"ownersByName":{"a":{"Id":1},"b":null},"attributes":"{\"k\":1}","data":"aGk="})"},
      {"listing", R"({"nextToken":"t","things":[{"Id":1,"Name":"a","Tags":["x"]}]} trailing)"},
      {"record_payload", R"({"Id":7,"Tags":["p"]})"},
      {"exception_any_case", R"({"MESSAGE":"m","ResourceID":"r"})"},
      {"thing", "null"},
  };
  for (const auto& c : cases) {
    const Kind* kind = nullptr;
    for (const auto& k : Kinds()) {
      if (std::string(k.name) == c.kind) kind = &k;
    }
    ASSERT_NE(kind, nullptr) << c.kind;
    auto r = kind->make();
    EXPECT_TRUE(ju::detail::DecodeEvents(*r, c.body, kind->fold)) << c.kind << " " << c.body;
  }
}

TEST(EventDecode, MembersAlreadySetGoToTheDocumentReader) {
  testsvc::PutThingOutput out;
  out.SetCount(5).SetETag("kept");
  EXPECT_FALSE(ju::detail::DecodeEvents(out, R"({"ratio":1.5,"count":7})", false));
  EXPECT_FALSE(out.Ratio) << "members stored before giving up are absent again";
  EXPECT_EQ(out.Count, 5);
  ASSERT_TRUE(ju::UnmarshalJSON(out, R"({"ratio":1.5,"count":7})"));
  EXPECT_EQ(out.Count, 7);
  EXPECT_EQ(out.Ratio, 1.5);
  EXPECT_EQ(out.ETag, "kept");

  testsvc::PutThingOutput lists;
  lists.SetItems({std::make_shared<testsvc::Owner>()});
  ASSERT_TRUE(ju::UnmarshalJSON(lists, R"({"items":[{"Id":1},{"Id":2}]})"));
  ASSERT_EQ(lists.Items.size(), 1u) << "a list already present keeps its length";
  EXPECT_EQ(lists.Items[0]->Id, 1);
}

}  // namespace
