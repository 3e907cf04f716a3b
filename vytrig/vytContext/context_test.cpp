#include "vytrig/vytContext/context.h"

#include <algorithm>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/jsonio/json_writer.h"

namespace vytrig::vytContext {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

std::shared_ptr<Context> Filled() {
  auto ctx = NewContext();
  auto put = [&](const char* path, const char* text) {
    auto st = ctx->PutValue(path, json::parse(text));
    EXPECT_TRUE(st.has_value()) << path << ": " << st.error().What();
  };
  put("device", R"({"id":"d1","name":"{{userData.deviceName}}","port":22})");
  put("userData", R"({"sourcePath":"/src","deviceName":"dev","flag":true,"list":["a","b"],"half":0.5})");
  put("deviceCopy", R"("!!device")");
  put("combo", R"("{{device.id}}-{{userData.deviceName}}-{{device.id}}")");
  put("nested", R"({"inner":["{{device.port}}", {"deep":"!!userData.list"}]})");
  put("loopA", R"("{{loopB}}")");
  put("loopB", R"("x{{loopA}}")");
  put("self", R"("!!self")");
  put("broken", R"({"k":["ok","{{nowhere}}"]})");
  put("objRef", R"("{{device}}")");
  return ctx;
}

struct GetCase {
  const char* name;
  const char* path;
  const char* want;  // JSON text of the resolved value
  std::vector<std::string> encountered;
};

class GetValueFinds : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetValueFinds, ResolvedValueAndPaths) {
  auto ctx = Filled();
  auto [r, st] = ctx->GetValue(GetParam().path);
  ASSERT_TRUE(st.has_value()) << st.error().What();
  ASSERT_TRUE(r.Value.has_value());
  EXPECT_EQ(*r.Value, json::parse(GetParam().want));
  std::vector<std::string> enc = r.EncounteredJsonPaths;
  std::sort(enc.begin(), enc.end());
  auto want = GetParam().encountered;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(enc, want);
  EXPECT_TRUE(r.UnresolvedJsonPaths.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, GetValueFinds,
    ::testing::Values(
        GetCase{"PlainMember", "device.id", R"("d1")", {"device.id"}},
        GetCase{"DollarForm", "$.device.id", R"("d1")", {"$.device.id"}},
        GetCase{"LeadingDotForm", ".device.id", R"("d1")", {".device.id"}},
        GetCase{"IndexForm", "userData.list[1]", R"("b")", {"userData.list[1]"}},
        GetCase{"PlaceholderInValue", "device.name", R"("dev")", {"device.name", "userData.deviceName"}},
        GetCase{"ObjectWalked", "device", R"({"id":"d1","name":"dev","port":22})",
                {"device", "userData.deviceName"}},
        GetCase{"TranscludedObject", "deviceCopy", R"({"id":"d1","name":"dev","port":22})",
                {"deviceCopy", "device", "userData.deviceName"}},
        GetCase{"RepeatedPlaceholderOnce", "combo", R"("d1-dev-d1")",
                {"combo", "device.id", "userData.deviceName"}},
        GetCase{"NestedListsAndObjects", "nested", R"({"inner":["22",{"deep":["a","b"]}]})",
                {"nested", "device.port", "userData.list"}},
        GetCase{"NumberTextWithoutFraction", "userData.half", "0.5", {"userData.half"}},
        GetCase{"FilterPath", "userData.list[?(@ == 'b')]", R"(["b"])", {"userData.list[?(@ == 'b')]"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
  const char* name;
  const char* path;
  const char* wantError;
  std::vector<std::string> unresolved;
};

class GetValueFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(GetValueFails, ErrorAndUnresolvedPaths) {
  auto ctx = Filled();
  auto [r, st] = ctx->GetValue(GetParam().path);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().What(), GetParam().wantError);
  EXPECT_FALSE(r.Value.has_value());
  EXPECT_THAT(r.UnresolvedJsonPaths, ::testing::UnorderedElementsAreArray(GetParam().unresolved));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, GetValueFails,
    ::testing::Values(
        FailCase{"Missing", "device.serial",
                 "couldn't get value of device.serial: couldn't do a json lookup: key error: serial not found in object",
                 {"device.serial"}},
        FailCase{"Empty", "", "couldn't get value of : the json path to get cannot be an empty string", {""}},
        FailCase{"Circular", "loopA",
                 "couldn't get value of loopA: couldn't resolve placeholders: detected "
                 "circular reference to loopA",
                 {"loopA", "loopB"}},
        FailCase{"SelfTransclusion", "self",
                 "couldn't get value of self: couldn't resolve placeholders: detected circular reference to self",
                 {"self"}},
        FailCase{"MissingPlaceholderDeepInside", "broken",
                 "couldn't get value of broken: couldn't resolve placeholders: value of key k: item 1: couldn't do a "
                 "json lookup: key error: nowhere not found in object",
                 {"broken", "nowhere"}},
        FailCase{"ObjectBehindPlaceholder", "objRef",
                 "couldn't get value of objRef: couldn't resolve placeholders: can't coerce object to a string", {"objRef"}},
        FailCase{"BadPathSyntax", "device[", "couldn't get value of device[: couldn't do a json lookup: missing ] in path $.device[",
                 {"device["}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetValue, ExtraDefinitionsLiveForOneCall) {
  auto ctx = Filled();
  auto [r, st] = ctx->GetValue("sourcePath", {{"sourcePath", "{{userData.sourcePath}}"}});
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(*r.Value, json("/src"));
  EXPECT_THAT(r.EncounteredJsonPaths, UnorderedElementsAre("sourcePath", "userData.sourcePath"));
  auto [hidden, st2] = ctx->GetValue("device", {{"device", "mine"}});
  EXPECT_EQ(*hidden.Value, json("mine"));
  EXPECT_FALSE(ctx->GetValue("sourcePath").second.has_value());
  EXPECT_EQ(*ctx->GetValue("device.id").first.Value, json("d1"));
}

TEST(GetValue, CircularExtraDefinitions) {
  auto ctx = NewContext();
  auto [r, st] = ctx->GetValue("a", {{"a", "{{b}}"}, {"b", "{{a}}"}});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().What(),
            "couldn't get value of a: couldn't resolve placeholders: detected circular "
            "reference to a");
  EXPECT_FALSE(r.Value.has_value());
  EXPECT_THAT(r.EncounteredJsonPaths, UnorderedElementsAre("a", "b"));
  EXPECT_THAT(r.UnresolvedJsonPaths, UnorderedElementsAre("a", "b"));
}

TEST(GetValue, EmptyContextHasNoData) {
  auto [r, st] = NewContext()->GetValue("device.id");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().What(), "couldn't get value of device.id: there is no data in the context to get");
}

TEST(GetValue, RootIndexFormIsNormalised) {
  auto ctx = NewContext();
  ASSERT_TRUE(ctx->PutValue("a", 1).has_value());
  // The document is an object, so "[0]" is looked up as "$[0]" and fails.
  auto [r, st] = ctx->GetValue("[0]");
  ASSERT_FALSE(st.has_value());
  EXPECT_THAT(st.error().What(), HasSubstr("a object has no elements"));
}

struct ResolveCase {
  const char* name;
  const char* text;
  const char* want;
};

class Resolves : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolves, Text) {
  auto got = Filled()->ResolvePlaceholders(GetParam().text);
  ASSERT_TRUE(got.has_value()) << got.error().What();
  EXPECT_EQ(*got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Resolves,
    ::testing::Values(ResolveCase{"TwoPlaceholders", "--src={{userData.sourcePath}} --id={{device.id}}",
                                  "--src=/src --id=d1"},
                      ResolveCase{"MissingBecomesEmpty", "[{{userData.nothing}}]", "[]"},
                      ResolveCase{"NoPlaceholderUnchanged", "plain {text}", "plain {text}"},
                      ResolveCase{"Boolean", "{{userData.flag}}", "true"},
                      ResolveCase{"WholeNumber", "{{device.port}}", "22"},
                      ResolveCase{"ChainedPlaceholders", "{{device.name}}", "dev"},
                      ResolveCase{"TranscludedText", "!!device.id", "d1"},
                      ResolveCase{"PathTakenLiterally", "{{ device.id }}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolvePlaceholders, Failures) {
  auto ctx = Filled();
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"!!device", "can't coerce object to a string"},
      {"{{userData.list}}", "can't coerce array to a string"},
      {"{{}}", "the json path to get cannot be an empty string"},
      {"{{loopA}}", "couldn't resolve placeholders: detected circular reference to loopA"},
  };
  for (const auto& c : cases) {
    auto got = ctx->ResolvePlaceholders(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().What(), c.want) << c.text;
  }
  auto empty = NewContext();
  EXPECT_EQ(*empty->ResolvePlaceholders("no placeholder"), "no placeholder");
  auto none = empty->ResolvePlaceholders("{{a}}");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().What(), "there is no data in the context to get");
}

TEST(PeekValue, RawValueWithoutResolving) {
  auto ctx = Filled();
  EXPECT_EQ(*ctx->PeekValue("device.name"), json("{{userData.deviceName}}"));
  EXPECT_EQ(*ctx->PeekValue("deviceCopy"), json("!!device"));
  EXPECT_FALSE(ctx->PeekValue("").has_value());
  EXPECT_FALSE(ctx->PeekValue("device.none").has_value());
  EXPECT_FALSE(ctx->PeekValue("device[").has_value());
}

struct PutCase {
  const char* name;
  const char* path;
  const char* value;
  const char* readPath;
  const char* want;
};

class Puts : public ::testing::TestWithParam<PutCase> {};

TEST_P(Puts, ThenReads) {
  auto ctx = NewContext();
  ASSERT_TRUE(ctx->PutValue("list", json::parse("[1,2]")).has_value());
  auto st = ctx->PutValue(GetParam().path, json::parse(GetParam().value));
  ASSERT_TRUE(st.has_value()) << st.error().What();
  auto got = ctx->PeekValue(GetParam().readPath);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, json::parse(GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(
    SetterPaths, Puts,
    ::testing::Values(PutCase{"Nested", "a.b.c", "1", "a", R"({"b":{"c":1.0}})"},
                      PutCase{"Hyphen", "thing-name", R"("t")", "thing-name", R"("t")"},
                      PutCase{"DigitsUnderNewKeyMakeArray", "a.0", "true", "a", "[true]"},
                      PutCase{"Append", "list.-1", "3", "list", "[1,2,3]"},
                      PutCase{"FreshPadded", "fresh.2", R"("v")", "fresh", R"([null,null,"v"])"},
                      PutCase{"ForcedKey", "o.:5", "1", "o", R"({"5":1})"},
                      PutCase{"EscapedDot", R"(a\.b)", "1", "$", R"({"a.b":1,"list":[1,2]})"},
                      PutCase{"Replace", "list", R"("x")", "list", R"("x")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PutValue, RefusedPathsChangeNothing) {
  auto ctx = Filled();
  auto before = ctx->PeekValue("$");
  for (const char* path : {"a..b", "$.a", ".a", "a b", "", "a.", "list.x\t"}) {
    auto st = ctx->PutValue(path, 1);
    ASSERT_FALSE(st.has_value()) << path;
    EXPECT_EQ(st.error().What(), std::string("invalid SJSON Path ") + path);
  }
  auto keyOfArray = ctx->PutValue("userData.list.x", 1);
  ASSERT_FALSE(keyOfArray.has_value());
  EXPECT_THAT(keyOfArray.error().What(), HasSubstr("couldn't set value of userData.list.x: "));
  EXPECT_EQ(ctx->PeekValue("$"), before);
}

TEST(PutValue, NumbersBecomeDoublesAndReadBackAsText) {
  auto ctx = NewContext();
  ASSERT_TRUE(ctx->PutValue("testData", json{{"logFilePath", "/tmp/x.log"}, {"count", 3}}).has_value());
  auto [r, st] = ctx->GetValue("testData.logFilePath");
  EXPECT_EQ(*r.Value, json("/tmp/x.log"));
  auto count = *ctx->GetValue("testData.count").first.Value;
  EXPECT_TRUE(count.is_number_float());
  EXPECT_EQ(*ConvertToString(count), "3");
  EXPECT_EQ(base::jsonio::Write(count), "3");
}

TEST(PutValue, EmptyContextCannotBecomeArray) {
  auto ctx = NewContext();
  auto st = ctx->PutValue("0", 1);
  ASSERT_FALSE(st.has_value());
  EXPECT_THAT(st.error().What(), HasSubstr("couldn't load context after putting value: "));
  EXPECT_FALSE(ctx->PeekValue("$").has_value() && !ctx->PeekValue("$")->empty());
  ASSERT_TRUE(ctx->PutValue("a", 1).has_value());
  ASSERT_TRUE(ctx->PutValue("0", 1).has_value());  // a key once the document has members
  EXPECT_EQ(*ctx->PeekValue("$"), json::parse(R"({"0":1.0,"a":1.0})"));
}

TEST(PutValue, DeepValuesRefusedNotCrashed) {
  json deep = 1;
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  auto ctx = NewContext();
  auto st = ctx->PutValue("deep", deep);
  ASSERT_FALSE(st.has_value());
  EXPECT_THAT(st.error().What(), HasSubstr("nest deeper than"));
  std::string longPath = "p";
  for (int i = 0; i < 600; ++i) longPath += ".k";
  EXPECT_FALSE(ctx->PutValue(longPath, 1).has_value());
}

TEST(PutValue, LongPlaceholderChainsStopAtDepthLimit) {
  auto ctx = NewContext();
  for (int i = 0; i < 2000; ++i)
    ASSERT_TRUE(ctx->PutValue("v" + std::to_string(i), "{{v" + std::to_string(i + 1) + "}}").has_value());
  auto [r, st] = ctx->GetValue("v0");
  ASSERT_FALSE(st.has_value());
  EXPECT_THAT(st.error().What(), HasSubstr("nest deeper than"));
}

// Each level refers to the one below twice: the text doubles per level and
// would reach gigabytes long before the depth limit.
TEST(GetValue, DoublingChainsStopAtTheSizeBound) {
  for (const char* form : {"{{b%d}}{{b%d}}", "!!pair%d"}) {
    auto ctx = NewContext();
    ASSERT_TRUE(ctx->PutValue("b0", std::string(64, 'x')).has_value());
    for (int i = 1; i <= 40; ++i) {
      std::string below = std::to_string(i - 1);
      if (std::string(form).starts_with("{{")) {
        ASSERT_TRUE(ctx->PutValue("b" + std::to_string(i), "{{b" + below + "}}{{b" + below + "}}").has_value());
      } else {
        json pair = json::array({"!!b" + below, "!!b" + below});
        ASSERT_TRUE(ctx->PutValue("b" + std::to_string(i), pair).has_value());
      }
    }
    auto [r, st] = ctx->GetValue("b40");
    ASSERT_FALSE(st.has_value()) << form;
    EXPECT_THAT(st.error().What(), HasSubstr("the resolved value is larger than 33554432 bytes")) << form;
    auto text = ctx->ResolvePlaceholders("{{b40}}");
    EXPECT_FALSE(text.has_value()) << form;
    // Smaller levels still resolve.
    auto [ok, okst] = ctx->GetValue("b10");
    EXPECT_TRUE(okst.has_value()) << form;
  }
}

class FakeExtension : public ContextExtension {
 public:
  explicit FakeExtension(std::string prefix) : prefix_(std::move(prefix)) {}
  base::Result<json> Lookup(std::string_view path) override {
    calls.emplace_back(path);
    if (path == "fail") return base::Fail("access denied");
    return json("secret:" + std::string(path));
  }
  std::string Prefix() const override { return prefix_; }
  std::vector<std::string> calls;

 private:
  std::string prefix_;
};

TEST(Extensions, AnswerTheirPrefixOnly) {
  auto ctx = Filled();
  auto ext = std::make_shared<FakeExtension>("Kez.Parameter");
  ASSERT_TRUE(ctx->RegisterExtension(ext).has_value());
  auto [r, st] = ctx->GetValue("Kez.Parameter./team/device-name");
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(*r.Value, json("secret:/team/device-name"));
  EXPECT_EQ(ext->calls, std::vector<std::string>{"/team/device-name"});
  EXPECT_FALSE(ctx->GetValue("$.Kez.Parameter./team/device-name").second.has_value());
  EXPECT_EQ(ext->calls.size(), 1u);
  EXPECT_EQ(*ctx->ResolvePlaceholders("pw={{Kez.Parameter.pw}}"), "pw=secret:pw");
  EXPECT_EQ(*ctx->PeekValue("Kez.Parameter.x"), json("secret:x"));
  auto failed = ctx->ResolvePlaceholders("{{Kez.Parameter.fail}}");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().What(), "couldn't do a json lookup: access denied");

  auto second = ctx->RegisterExtension(std::make_shared<FakeExtension>("Kez.Parameter"));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().What(), "extension by prefix Kez.Parameter already registered");
  EXPECT_EQ(*ctx->PeekValue("Kez.Parameter.y"), json("secret:y"));
  EXPECT_EQ(ext->calls.back(), "y");
}

TEST(Extensions, AnswerOnAnEmptyDocument) {
  auto ctx = NewContext();
  ASSERT_TRUE(ctx->RegisterExtension(std::make_shared<FakeExtension>("P")).has_value());
  EXPECT_EQ(*ctx->GetValue("P.a").first.Value, json("secret:a"));
}

TEST(Clone, IsIndependent) {
  auto ctx = Filled();
  ASSERT_TRUE(ctx->RegisterExtension(std::make_shared<FakeExtension>("P")).has_value());
  auto copy = ctx->Clone();
  ASSERT_TRUE(copy->PutValue("device.id", "changed").has_value());
  ASSERT_TRUE(ctx->PutValue("userData.sourcePath", "/other").has_value());
  EXPECT_EQ(*ctx->PeekValue("device.id"), json("d1"));
  EXPECT_EQ(*copy->PeekValue("userData.sourcePath"), json("/src"));
  EXPECT_EQ(*copy->PeekValue("P.q"), json("secret:q"));
}

TEST(RunViews, KeepRunKeysApartAndShareTheRest) {
  auto shared = NewContext();
  ASSERT_TRUE(shared->PutValue("config", json{{"level", "suite"}}).has_value());
  auto one = NewRunView(shared);
  auto two = NewRunView(shared);
  ASSERT_TRUE(one->PutValue("device", json{{"id", "d1"}}).has_value());
  ASSERT_TRUE(two->PutValue("device", json{{"id", "d2"}}).has_value());
  ASSERT_TRUE(one->PutValue("testData.logFilePath", "/one.log").has_value());
  EXPECT_EQ(*one->GetValue("device.id").first.Value, json("d1"));
  EXPECT_EQ(*two->GetValue("device.id").first.Value, json("d2"));
  EXPECT_FALSE(two->PeekValue("testData").has_value());
  EXPECT_FALSE(shared->PeekValue("device").has_value());
  EXPECT_EQ(*one->PeekValue("config.level"), json("suite"));  // shared member visible until the run sets its own
  ASSERT_TRUE(one->PutValue("config", json{{"level", "run"}}).has_value());
  EXPECT_EQ(*one->PeekValue("config.level"), json("run"));
  EXPECT_EQ(*shared->PeekValue("config.level"), json("suite"));

  ASSERT_TRUE(one->PutValue("bucketName", "b-123").has_value());  // a set-up test's value
  auto later = NewRunView(shared);
  EXPECT_EQ(*later->GetValue("bucketName").first.Value, json("b-123"));
  EXPECT_EQ(*shared->PeekValue("bucketName"), json("b-123"));
  EXPECT_EQ(*two->ResolvePlaceholders("{{device.id}}@{{bucketName}}"), "d2@b-123");

  auto ext = std::make_shared<FakeExtension>("P");
  ASSERT_TRUE(one->RegisterExtension(ext).has_value());
  EXPECT_TRUE(one->PeekValue("P.a").has_value());
  EXPECT_FALSE(two->PeekValue("P.a").has_value());
  auto plain = one->Clone();
  EXPECT_EQ(*plain->PeekValue("device.id"), json("d1"));
  EXPECT_EQ(*plain->PeekValue("bucketName"), json("b-123"));
  EXPECT_TRUE(plain->PeekValue("P.a").has_value());
}

TEST(RunViews, ViewOfAViewSharesTheSameContext) {
  auto shared = NewContext();
  auto view = NewRunView(shared);
  ASSERT_TRUE(view->PutValue("device.id", "d1").has_value());
  auto inner = NewRunView(view);
  ASSERT_TRUE(inner->PutValue("thing", "t").has_value());
  EXPECT_EQ(*shared->PeekValue("thing"), json("t"));
  EXPECT_FALSE(inner->PeekValue("device").has_value());
  EXPECT_TRUE(NewRunView(nullptr)->PutValue("a", 1).has_value());
}

TEST(Context, ReadersAndWritersOnOneContext) {
  auto ctx = Filled();
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        auto [r, st] = ctx->GetValue("device.name");
        if (!st || *r.Value != json("dev")) ++bad;
        auto text = ctx->ResolvePlaceholders("{{counter.n}}");
        if (!text) ++bad;
      }
    });
  }
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(ctx->PutValue("counter.n", i).has_value());
  stop = true;
  for (auto& th : readers) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(*ctx->ResolvePlaceholders("{{counter.n}}"), "499");
}

TEST(RunViews, OverlappingRunsReadTheirOwnValuesConcurrently) {
  auto shared = NewContext();
  ASSERT_TRUE(shared->PutValue("suite", "s").has_value());
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto view = NewRunView(shared);
      std::string id = "d" + std::to_string(t);
      if (!view->PutValue("device.id", id)) ++mismatches;
      for (int i = 0; i < 200; ++i) {
        if (!view->PutValue("counter" + std::to_string(t), i)) ++mismatches;
        auto got = view->ResolvePlaceholders("{{device.id}}/{{suite}}");
        if (!got || *got != id + "/s") ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(*shared->PeekValue("counter3"), json(199.0));
}

TEST(ConvertToString, Table) {
  EXPECT_EQ(*ConvertToString("t"), "t");
  EXPECT_EQ(*ConvertToString(true), "true");
  EXPECT_EQ(*ConvertToString(3.0), "3");
  EXPECT_EQ(*ConvertToString(0.5), "0.5");
  EXPECT_EQ(*ConvertToString(1e21), "1000000000000000000000");
  EXPECT_EQ(*ConvertToString(-2.25), "-2.25");
  EXPECT_EQ(ConvertToString(nullptr).error().What(), "can't coerce null to a string");
  EXPECT_EQ(ConvertToString(json::object()).error().What(), "can't coerce object to a string");
  EXPECT_EQ(ConvertToString(json::array()).error().What(), "can't coerce array to a string");
  EXPECT_EQ(ConvertSliceToString(json::parse(R"(["make","-j4"])"), ","), "make,-j4");
  EXPECT_EQ(ConvertSliceToString(json::parse(R"(["a",2,{"x":1}])"), " "), R"(a 2 {"x":1})");
  EXPECT_EQ(ConvertSliceToString("text", ","), "");
}

}  // namespace
}  // namespace vytrig::vytContext
