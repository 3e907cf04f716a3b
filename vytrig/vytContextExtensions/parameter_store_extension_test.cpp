#include "vytrig/vytContextExtensions/parameter_store_extension.h"

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace vytrig::vytContextExtensions {
namespace {

using nlohmann::json;

// Records the calls and answers from a script.
class FakeTavv : public TavvAPI {
 public:
  base::Result<GetParameterOutput> GetParameter(const GetParameterInput& input) override {
    std::lock_guard lock(mu);
    calls.push_back(input);
    return answer;
  }
  std::mutex mu;
  std::vector<GetParameterInput> calls;
  base::Result<GetParameterOutput> answer;
};

GetParameterOutput Answer(std::optional<std::string> type, std::optional<std::string> value) {
  GetParameterOutput out;
  out.Parameter = Parameter{std::string("n"), std::move(type), std::move(value)};
  return out;
}

TEST(ParameterStoreExtension, ReadsDecryptedParameterOnEveryLookup) {
  auto tavv = std::make_shared<FakeTavv>();
  tavv->answer = Answer("SecureString", "s3cret");
  auto ctx = vytContext::NewContext();
  ASSERT_TRUE(ctx->PutValue("userData", json{{"password", "{{Kez.Parameter./team/device-name}}"}}).has_value());
  ASSERT_TRUE(ctx->RegisterExtension(NewParameterStoreExtension(tavv)).has_value());

  auto [r, st] = ctx->GetValue("userData.password");
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(*r.Value, json("s3cret"));
  EXPECT_EQ(*ctx->ResolvePlaceholders("pw={{Kez.Parameter./team/device-name}}"), "pw=s3cret");
  ASSERT_EQ(tavv->calls.size(), 2u);
  for (const auto& call : tavv->calls) {
    EXPECT_EQ(call.Name, "/team/device-name");
    EXPECT_EQ(call.WithDecryption, true);
  }
  EXPECT_FALSE(ctx->GetValue("$.Kez.Parameter./team/device-name").second.has_value());
  EXPECT_EQ(tavv->calls.size(), 2u);

  auto second = ctx->RegisterExtension(NewParameterStoreExtension(tavv));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().What(), "extension by prefix Kez.Parameter already registered");
}

TEST(ParameterStoreExtension, ErrorsAndIncompleteAnswers) {
  auto tavv = std::make_shared<FakeTavv>();
  auto ext = NewParameterStoreExtension(tavv);
  EXPECT_EQ(ext->Prefix(), "Kez.Parameter");

  tavv->answer = std::unexpected(base::Error("ParameterNotFound: no such parameter"));
  auto failed = ext->Lookup("/p");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().What(), "ParameterNotFound: no such parameter");

  for (auto out : {GetParameterOutput{}, Answer(std::nullopt, "v"), Answer("String", std::nullopt)}) {
    tavv->answer = out;
    auto got = ext->Lookup("/p");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().What(), "unexpected return from Tavv api");
  }

  auto ctx = vytContext::NewContext();
  ASSERT_TRUE(ctx->RegisterExtension(ext).has_value());
  tavv->answer = std::unexpected(base::Error("AccessDenied"));
  auto [r, st] = ctx->GetValue("Kez.Parameter.x");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().What(), "couldn't get value of Kez.Parameter.x: couldn't do a json lookup: AccessDenied");
}

}  // namespace
}  // namespace vytrig::vytContextExtensions
