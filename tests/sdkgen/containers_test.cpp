// Record, list and map members of generated records: presence, typed access
// over the shared storage, and the engines walking them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez-sdk/kez/kezutil/kezutil.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/service/testsvc/testsvc.h"

namespace {

namespace sh = kez::protocol::shape;
namespace ku = kez::kezutil;
namespace ju = kez::protocol::jsonutil;
using Texts = sh::List<std::optional<std::string>>;

std::shared_ptr<testsvc::Owner> NamedOwner(const std::string& name) {
  return std::make_shared<testsvc::Owner>(testsvc::Owner().SetName(name));
}

TEST(Containers, PresenceOfListsAndMaps) {
  Texts absent;
  EXPECT_FALSE(absent.Present());
  EXPECT_FALSE(absent);
  EXPECT_FALSE(Texts{}.Present()) << "empty braces are the absent list";
  EXPECT_TRUE(Texts::Empty().Present());
  EXPECT_TRUE(Texts::Empty().empty());
  EXPECT_TRUE(Texts({"a"}).Present());

  absent.push_back("x");
  EXPECT_TRUE(absent.Present()) << "adding an element makes the list present";
  absent.Reset();
  EXPECT_FALSE(absent.Present());
  EXPECT_EQ(absent.size(), 0u);

  sh::Map<std::optional<std::string>> m;
  EXPECT_FALSE(m.Present());
  EXPECT_EQ(m.Find("k"), nullptr);
  EXPECT_FALSE(m.Present()) << "a lookup does not make the map present";
  m["k"] = "v";
  EXPECT_TRUE(m.Present());
  ASSERT_NE(m.Find("k"), nullptr);
  EXPECT_EQ(*m.Find("k"), "v");
  EXPECT_THROW((void)m.at("missing"), std::out_of_range);
}

TEST(Containers, RecordListsReadTypedReferencesToTheSameRecords) {
  auto a = NamedOwner("a");
  sh::List<sh::Ref<testsvc::Owner>> list{a, nullptr, NamedOwner("c")};
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].get(), a.get());
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(*list.at(2)->Name, "c");
  EXPECT_THROW((void)list.at(3), std::out_of_range);

  std::vector<std::string> names;
  for (auto o : list) names.push_back(o ? *o->Name : "<null>");
  EXPECT_EQ(names, (std::vector<std::string>{"a", "<null>", "c"}));

  list.Set(1, NamedOwner("b"));
  EXPECT_EQ(*list[1]->Name, "b");
  std::shared_ptr<testsvc::Owner> back = list[0];
  EXPECT_EQ(back, a) << "reading shares ownership";
  EXPECT_EQ(a.use_count(), 3) << "held by a, the list and back";
}

TEST(Containers, RecordMapsKeepKeyOrder) {
  sh::Map<sh::Ref<testsvc::Owner>> m;
  EXPECT_EQ(m.Get("x"), nullptr);
  m.Put("b", NamedOwner("2"));
  m.Put("a", NamedOwner("1"));
  EXPECT_TRUE(m.contains("a"));
  std::vector<std::string> seen;
  for (const auto& [k, v] : m) seen.push_back(k + "=" + *v->Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2"}));
}

TEST(Containers, RefsToCheckedRecordsPointAtTheRecord) {
  // A checked record has two bases; the reference must reach the record itself.
  auto job = std::make_shared<testsvc::CreateJobInput>();
  sh::Ref<testsvc::CreateJobInput> ref = job;
  EXPECT_EQ(ref.get(), job.get());
  EXPECT_EQ(static_cast<sh::Record*>(ref.get()), ref.base());
  std::shared_ptr<testsvc::CreateJobInput> again = ref;
  EXPECT_EQ(again.get(), job.get());

  testsvc::AbortConfig cfg;
  cfg.SetCriteriaList({std::make_shared<testsvc::AbortCriteria>(testsvc::AbortCriteria().SetAction("CANCEL"))});
  testsvc::CreateJobInput in;
  in.SetAbortConfig(std::make_shared<testsvc::AbortConfig>(cfg));
  EXPECT_EQ(in.AbortConfig->CriteriaList[0]->Action, "CANCEL");
}

TEST(Containers, EnginesCopyCompareAndDecodeNestedContainers) {
  testsvc::PutThingOutput out;
  out.SetItems({NamedOwner("a"), nullptr})
      .SetMatrix({Texts({"x"}), Texts::Empty()})
      .SetOwnersByName({{"k", NamedOwner("n")}});

  auto copy = ku::CopyOf(out);
  EXPECT_TRUE(ku::DeepEqual(out, *copy));
  ASSERT_EQ(copy->Items.size(), 2u);
  EXPECT_NE(copy->Items[0].get(), out.Items[0].get()) << "records in lists are copied, not shared";
  EXPECT_EQ(copy->Items[1], nullptr);
  EXPECT_TRUE(copy->Matrix[1].Present());
  EXPECT_NE(copy->OwnersByName.Get("k").get(), out.OwnersByName.Get("k").get());

  copy->OwnersByName.Get("k")->SetName("changed");
  EXPECT_FALSE(ku::DeepEqual(out, *copy));

  testsvc::PutThingOutput decoded;
  ASSERT_TRUE(ju::UnmarshalJSON(
      decoded, R"({"items":[{"Name":"a"},null],"matrix":[["x"],[]],"ownersByName":{"k":{"Name":"n"}}})"));
  EXPECT_TRUE(ku::DeepEqual(out, decoded)) << decoded.String();
  EXPECT_FALSE(decoded.Meta.Present()) << "members missing from the body stay absent";
}

}  // namespace
