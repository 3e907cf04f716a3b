// Generated records of the test models: setters, checks, text forms, copy,
// equality and value paths, against the worked examples of the record
// conventions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kez-sdk/kez/kezutil/kezutil.h"
#include "kez-sdk/service/testrpc/testrpc.h"
#include "kez-sdk/service/testsvc/testsvc.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace ku = kez::kezutil;
using kez::request::ErrInvalidParams;


template <typename T>
sh::List<sh::Ref<T>> Records(std::vector<std::shared_ptr<T>> v) {
  auto l = sh::List<sh::Ref<T>>::Empty();
  for (auto& r : v) l.push_back(r);
  return l;
}

sh::List<std::optional<std::string>> Texts(std::vector<std::optional<std::string>> v) {
  return sh::List<std::optional<std::string>>(std::move(v));
}

TEST(Validate, NestedListEntryNamesItsFullPath) {
  auto crit = std::make_shared<testsvc::AbortCriteria>();
  crit->SetFailureType("FAILED").SetMinNumberOfExecutedThings(1).SetThresholdPercentage(50);
  testsvc::AbortConfig cfg;
  cfg.SetCriteriaList(Records<testsvc::AbortCriteria>({crit}));
  auto err = cfg.Validate();
  ASSERT_TRUE(err);
  auto* params = kez::kezerr::As<ErrInvalidParams>(err);
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->Len(), 1);
  EXPECT_EQ(params->Errs()[0]->Code(), "ParamRequiredError");
  EXPECT_EQ(params->Errs()[0]->Field(), "AbortConfig.CriteriaList[0].Action");
  EXPECT_EQ(params->Errs()[0]->Message(), "missing required field, AbortConfig.CriteriaList[0].Action.");
  EXPECT_EQ(err->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- missing required field, AbortConfig.CriteriaList[0].Action.\n");

  testsvc::CreateJobInput in;
  in.SetAbortConfig(std::make_shared<testsvc::AbortConfig>(cfg)).SetTargets(Texts({"t"})).SetJobId("j");
  auto outerErr = in.Validate();
  auto outer = kez::kezerr::As<ErrInvalidParams>(outerErr);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->Len(), 1);
  EXPECT_EQ(outer->Errs()[0]->Field(), "CreateJobInput.AbortConfig.CriteriaList[0].Action");
}

TEST(Validate, RuleOrderAndKinds) {
  struct Case {
    const char* name;
    std::function<void(testsvc::CreateJobInput&)> fill;
    std::string want;  // the error text, "" for none
  };
  std::vector<Case> cases = {
      {"nothing_set_reports_required_only", [](auto&) {},
       "InvalidParameter: 1 validation error(s) found.\n- missing required field, CreateJobInput.Targets.\n"},
      {"empty_required_list_with_min_reports_min_len",
       [](auto& in) { in.SetTargets(Texts({})); },
       "InvalidParameter: 1 validation error(s) found.\n- minimum field size of 1, CreateJobInput.Targets.\n"},
      {"empty_uri_text_is_checked_as_min_one",
       [](auto& in) { in.SetTargets(Texts({"a"})).SetJobId(""); },
       "InvalidParameter: 1 validation error(s) found.\n- minimum field size of 1, CreateJobInput.JobId.\n"},
      {"min_value_prints_shortest",
       [](auto& in) { in.SetTargets(Texts({"a"})).SetTimeoutMinutes(5); },
       "InvalidParameter: 1 validation error(s) found.\n- minimum field value of 60, CreateJobInput.TimeoutMinutes.\n"},
      {"field_checks_before_nested_checks",
       [](auto& in) {
         in.SetTags(Records<testsvc::Tag>({nullptr, std::make_shared<testsvc::Tag>()}));
         in.SetTimeoutMinutes(1);
       },
       "InvalidParameter: 3 validation error(s) found.\n"
       "- missing required field, CreateJobInput.Targets.\n"
       "- minimum field value of 60, CreateJobInput.TimeoutMinutes.\n"
       "- missing required field, CreateJobInput.Tags[1].Key.\n"},
      {"map_entries_nest_under_their_key",
       [](auto& in) {
         in.SetTargets(Texts({"a"}));
         sh::Map<sh::Ref<testsvc::Tag>> m;
         m.Put("x", std::make_shared<testsvc::Tag>());
         m.Put("y", std::make_shared<testsvc::Tag>(testsvc::Tag().SetKey("")));
         in.SetLabels(m);
       },
       "InvalidParameter: 2 validation error(s) found.\n"
       "- missing required field, CreateJobInput.Labels[x].Key.\n"
       "- minimum field size of 1, CreateJobInput.Labels[y].Key.\n"},
      {"all_rules_hold", [](auto& in) { in.SetTargets(Texts({"a"})).SetTimeoutMinutes(60).SetJobId("j"); }, ""},
  };
  for (auto& c : cases) {
    testsvc::CreateJobInput in;
    c.fill(in);
    auto err = in.Validate();
    EXPECT_EQ(err ? err->What() : "", c.want) << c.name;
  }
}

TEST(Validate, ParameterLookupRecord) {
  testrpc::GetParameterInput in;
  auto err = in.Validate();
  auto e = kez::kezerr::As<ErrInvalidParams>(err);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Len(), 1);
  EXPECT_EQ(e->Errs()[0]->Field(), "GetParameterInput.Name");
  in.SetName("");
  err = in.Validate();
  e = kez::kezerr::As<ErrInvalidParams>(err);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Errs()[0]->Code(), "ParamMinLenError");
  in.SetName("x");
  EXPECT_EQ(in.Validate(), nullptr);
}

TEST(TextForm, EmptyRecordAndScalars) {
  EXPECT_EQ(testsvc::DeleteThingOutput().String(), "{\n\n}");
  testrpc::GetParameterInput in;
  in.SetName("a\"b\n\x01\xff");
  EXPECT_EQ(in.String(), "{\n  Name: \"a\\\"b\\n\\x01\\xff\"\n}");
  in.SetWithDecryption(false);
  EXPECT_EQ(in.GoString(), "{\n  Name: \"a\\\"b\\n\\x01\\xff\",\n  WithDecryption: false\n}");
}

TEST(TextForm, NestedRecordsListsAndMaps) {
  auto owner = std::make_shared<testsvc::Owner>();
  owner->SetId(7).SetName("a").SetTags(Texts({"x", "y"}));
  testsvc::PutThingOutput out;
  out.SetOwner(owner);
  EXPECT_EQ(out.String(),
            "{\n"
            "  Owner: {\n"
            "    Id: 7,\n"
            "    Name: \"a\",\n"
            "    Tags: [\"x\",\"y\"]\n"
            "  }\n"
            "}");

  testsvc::PutThingOutput many;
  many.SetMatrix({Texts({"a", "b", "c"}), Texts({"a", "b", "c", "d"})});
  many.SetItems(Records<testsvc::Owner>({std::make_shared<testsvc::Owner>(testsvc::Owner().SetId(1)), nullptr}));
  auto data = std::make_shared<std::string>("12345");
  many.SetData(data).SetRatio(1000000).SetCount(-3).SetEnabled(true);
  many.SetCreated(sh::TimePoint(std::chrono::milliseconds(1680344430500)));
  EXPECT_EQ(many.String(),
            "{\n"
            "  Count: -3,\n"
            "  Created: 2023-04-01 10:20:30.5 +0000 UTC,\n"
            "  Data: <binary> len 5,\n"
            "  Enabled: true,\n"
            "  Items: [{\n"
            "      Id: 1\n"
            "    },<invalid value>],\n"
            "  Matrix: [[\"a\",\"b\",\"c\"],[\n"
            "      \"a\",\n"
            "      \"b\",\n"
            "      \"c\",\n"
            "      \"d\"\n"
            "    ]],\n"
            "  Ratio: 1e+06\n"
            "}");

  testsvc::PutThingOutput maps;
  sh::Map<sh::Ref<testsvc::Owner>> m;
  m.Put("k", std::make_shared<testsvc::Owner>(testsvc::Owner().SetName("n")));
  maps.SetOwnersByName(m);
  EXPECT_EQ(maps.String(), "{\n  OwnersByName: {\n    k: {\n      Name: \"n\"\n    }\n  }\n}");
}

TEST(TextForm, SensitiveFieldsAndErrorRecords) {
  testrpc::GetParameterOutput out;
  out.SetParameter(std::make_shared<testrpc::Parameter>(testrpc::Parameter().SetValue("hunter2").SetVersion(2)));
  EXPECT_EQ(out.String(), "{\n  Parameter: {\n    Value: <sensitive>,\n    Version: 2\n  }\n}");

  sh::ResponseMetadata meta;
  meta.StatusCode = 400;
  meta.RequestID = "rid";
  auto e = sh::NewException(*testrpc::Client::Exceptions().at("ParameterNotFound"), meta);
  EXPECT_EQ(e->Code(), "ParameterNotFound");
  EXPECT_EQ(e->Message(), "");
  EXPECT_EQ(e->What(), "ParameterNotFound: ");
  EXPECT_EQ(e->StatusCode(), 400);
  EXPECT_EQ(e->RequestID(), "rid");
  EXPECT_EQ(e->OrigErr(), nullptr);
  EXPECT_EQ(e->String(), "{\n  RespMetadata: {\n    StatusCode: 400,\n    RequestID: \"rid\"\n  }\n}");

  auto longForm = std::static_pointer_cast<testrpc::InvalidItemContentException>(
      sh::NewException(*testrpc::Client::Exceptions().at("InvalidItemContentException"), meta));
  longForm->Message_ = "bad";
  longForm->TypeName = "T";
  EXPECT_EQ(longForm->What(),
            "InvalidItemContentException: bad\n{\n  RespMetadata: {\n    StatusCode: 400,\n    RequestID: \"rid\"\n"
            "  },\n  Message_: \"bad\",\n  TypeName: \"T\"\n}");
}

TEST(Setters, CopyValuesAndShareRecords) {
  std::string name = "before";
  auto tags = Texts({"a"});
  testsvc::Owner o;
  o.SetName(name).SetTags(tags);
  name = "after";
  tags.push_back("b");
  EXPECT_EQ(*o.Name, "before");
  EXPECT_EQ(o.Tags.size(), 1u);

  auto owner = std::make_shared<testsvc::Owner>();
  testsvc::PutThingOutput out;
  out.SetOwner(owner).SetItems(Records<testsvc::Owner>({owner}));
  owner->SetName("shared");
  EXPECT_EQ(*out.Owner->Name, "shared");
  EXPECT_EQ(*out.Items[0]->Name, "shared");
  EXPECT_EQ(out.Items[0].get(), owner.get());
}

TEST(CopyAndEquality, DeepCopyKeepsPresenceAndSharesStreams) {
  testsvc::PutThingInput in;
  in.SetFilter(Texts({})).SetOwner(std::make_shared<testsvc::Owner>(testsvc::Owner().SetName("o")));
  auto copy = ku::CopyOf(in);
  EXPECT_TRUE(ku::DeepEqual(in, *copy));
  EXPECT_TRUE(copy->Filter && copy->Filter.empty());
  EXPECT_FALSE(copy->Matrix);
  copy->Owner->SetName("changed");
  EXPECT_EQ(*in.Owner->Name, "o");
  EXPECT_FALSE(ku::DeepEqual(in, *copy));

  testsvc::PutThingInput absent, empty;
  empty.SetFilter(Texts({}));
  EXPECT_FALSE(ku::DeepEqual(absent, empty));

  testsvc::UploadBlobInput up;
  up.SetBody(std::make_shared<std::string>("b"));
  auto upCopy = ku::CopyOf(up);
  EXPECT_NE(upCopy->Body.get(), up.Body.get());
  EXPECT_EQ(*upCopy->Body, "b");
}

TEST(ValuePaths, SetValueAtPath) {
  testsvc::ListThingsInput in;
  ku::SetValueAtPath(in, "NextToken", ku::Value(std::string("t1")));
  EXPECT_EQ(in.NextToken, "t1");
  ku::SetValueAtPath(in, "NextToken", ku::Value());
  EXPECT_FALSE(in.NextToken);
  ku::SetValueAtPath(in, "Marker || nexttoken", ku::Value(std::string("t2")));
  EXPECT_EQ(in.NextToken, "t2");
  ku::SetValueAtPath(in, "", ku::Value(std::string("x")));
  ku::SetValueAtPath(in, "Next..Token", ku::Value(std::string("x")));
  EXPECT_EQ(in.NextToken, "t2");

  testsvc::PutThingInput put;
  ku::SetValueAtPath(put, "OWNER.name", ku::Value(std::string("made")));
  ASSERT_TRUE(put.Owner);
  EXPECT_EQ(put.Owner->Name, "made");
  EXPECT_THROW(ku::SetValueAtPath(put, "Owner.Name", ku::Value(int64_t{3})), std::logic_error);
}

TEST(ValuePaths, ValuesAtPath) {
  testsvc::ListThingsOutput out;
  auto got = ku::ValuesAtPath(out, "NextToken");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
  out.SetThings(Records<testsvc::Owner>({std::make_shared<testsvc::Owner>(testsvc::Owner().SetName("a")),
                                          std::make_shared<testsvc::Owner>(testsvc::Owner().SetName("b"))}));
  got = ku::ValuesAtPath(out, "Things[].Name");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_TRUE(ku::DeepEqual((*got)[1], ku::Value(std::string("b"))));
  got = ku::ValuesAtPath(out, "length(Things[].Name) > `0`");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);
  EXPECT_TRUE((*got)[0].AsBool());
  EXPECT_FALSE(ku::ValuesAtPath(out, "Things[").has_value());
}

}  // namespace
