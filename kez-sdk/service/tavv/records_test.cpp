// The systems-management records' checks and text forms: where the nested
// checks file their entries and in which order, values that just pass or
// just fail their limits, and the secrets that the text forms hide.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kez-sdk/service/tavv/tavv.h"

namespace tavv {
namespace {

namespace sh = kez::protocol::shape;

template <typename T>
sh::Ref<T> Make(std::function<void(T&)> fill) {
  auto r = std::make_shared<T>();
  fill(*r);
  return r;
}

std::string Entries(const kez::kezerr::Err& err) { return err ? err->What() : ""; }

std::string Failed(int n, const std::string& lines) {
  return "InvalidParameter: " + std::to_string(n) + " validation error(s) found.\n" + lines;
}

const std::string k20(20, 'w');
const std::string k36(36, 'c');

TEST(TavvRecordChecks, EntriesNameTheirPathInCheckOrder) {
  struct Case {
    const char* name;
    std::function<kez::kezerr::Err()> check;
    std::string want;  // "" when the record passes
  };
  const Case cases[] = {
      {"parameter lookup without a name", [] { return GetParameterInput().Validate(); },
       Failed(1, "- missing required field, GetParameterInput.Name.\n")},
      {"empty name is too short, not missing", [] { return GetParameterInput().SetName("").Validate(); },
       Failed(1, "- minimum field size of 1, GetParameterInput.Name.\n")},
      {"one byte and no decryption flag pass", [] { return GetParameterInput().SetName("x").Validate(); }, ""},
      {"batch entry's target two levels down",
       [] {
         auto entry = Make<CreateAssociationBatchRequestEntry>([](auto& e) {
           e.SetName("doc").SetTargets({Make<Target>([](auto&) {}), Make<Target>([](auto& t) { t.SetKey(""); })});
         });
         return CreateAssociationBatchInput().SetEntries({entry}).Validate();
       },
       Failed(1, "- minimum field size of 1, CreateAssociationBatchInput.Entries[0].Targets[1].Key.\n")},
      {"nested aggregators to any depth",
       [] {
         auto deep = Make<InventoryAggregator>([](auto& a) { a.SetExpression(""); });
         auto mid = Make<InventoryAggregator>([&](auto& a) { a.SetAggregators({deep}); });
         return InventoryAggregator().SetAggregators({Make<InventoryAggregator>([](auto&) {}), mid}).Validate();
       },
       Failed(1, "- minimum field size of 1, InventoryAggregator.Aggregators[1].Aggregators[0].Expression.\n")},
      {"ops aggregators check themselves before their filters",
       [] {
         auto inner = Make<OpsAggregator>([](auto& a) { a.SetTypeName(""); });
         auto filter = Make<OpsFilter>([](auto& f) { f.SetValues(sh::List<std::optional<std::string>>::Empty()); });
         return OpsAggregator().SetAttributeName("").SetFilters({filter}).SetAggregators({inner}).Validate();
       },
       Failed(4,
              "- minimum field size of 1, OpsAggregator.AttributeName.\n"
              "- minimum field size of 1, OpsAggregator.Aggregators[0].TypeName.\n"
              "- missing required field, OpsAggregator.Filters[0].Key.\n"
              "- minimum field size of 1, OpsAggregator.Filters[0].Values.\n")},
      {"contained records after all own rules",
       [] {
         return UpdateMaintenanceWindowTaskInput()
             .SetAlarmConfiguration(Make<AlarmConfiguration>([](auto&) {}))
             .SetMaxErrors("")
             .SetTaskTrinq("")
             .SetWindowId(k20)
             .SetWindowTaskId(k36)
             .Validate();
       },
       Failed(3,
              "- minimum field size of 1, UpdateMaintenanceWindowTaskInput.MaxErrors.\n"
              "- minimum field size of 1, UpdateMaintenanceWindowTaskInput.TaskTrinq.\n"
              "- missing required field, UpdateMaintenanceWindowTaskInput.AlarmConfiguration.Alarms.\n")},
      {"target location's alarms after its minimums",
       [] {
         return TargetLocation()
             .SetTargetLocationAlarmConfiguration(Make<AlarmConfiguration>([](auto&) {}))
             .SetTargetLocationMaxErrors("")
             .Validate();
       },
       Failed(2,
              "- minimum field size of 1, TargetLocation.TargetLocationMaxErrors.\n"
              "- missing required field, TargetLocation.TargetLocationAlarmConfiguration.Alarms.\n")},
      {"task parameters by kind of task",
       [] {
         auto params = Make<MaintenanceWindowTaskInvocationParameters>([](auto& p) {
           p.SetFennix(Make<MaintenanceWindowFennixParameters>([](auto& f) { f.SetQualifier(""); }))
               .SetRunCommand(Make<MaintenanceWindowRunCommandParameters>([](auto& r) { r.SetTimeoutSeconds(29); }))
               .SetWorkflow(Make<MaintenanceWindowWorkflowParameters>([](auto& w) { w.SetName(""); }));
         });
         return RegisterTaskWithMaintenanceWindowInput()
             .SetTaskTrinq("t")
             .SetTaskType("RUN_COMMAND")
             .SetWindowId(k20)
             .SetTaskInvocationParameters(params)
             .Validate();
       },
       Failed(3,
              "- minimum field size of 1, RegisterTaskWithMaintenanceWindowInput.TaskInvocationParameters.Fennix."
              "Qualifier.\n"
              "- minimum field value of 30, RegisterTaskWithMaintenanceWindowInput.TaskInvocationParameters."
              "RunCommand.TimeoutSeconds.\n"
              "- minimum field size of 1, RegisterTaskWithMaintenanceWindowInput.TaskInvocationParameters.Workflow."
              "Name.\n")},
      {"runbooks carry their own nested paths",
       [] {
         auto runbook = Make<Runbook>([](auto& r) { r.SetTargets({Make<Target>([](auto& t) { t.SetKey(""); })}); });
         return StartChangeRequestExecutionInput().SetDocumentName("d").SetRunbooks({runbook}).Validate();
       },
       Failed(2,
              "- missing required field, StartChangeRequestExecutionInput.Runbooks[0].DocumentName.\n"
              "- minimum field size of 1, StartChangeRequestExecutionInput.Runbooks[0].Targets[0].Key.\n")},
      {"sync source three levels deep, absent units counted",
       [] {
         auto unit = Make<ResourceDataSyncOrganizationalUnit>([](auto& u) { u.SetOrganizationalUnitId(""); });
         auto orgs = Make<ResourceDataSyncKezOrganizationsSource>(
             [&](auto& o) { o.SetOrganizationSourceType("OrganizationalUnits").SetOrganizationalUnits({nullptr, unit}); });
         auto source = Make<ResourceDataSyncSource>([&](auto& s) {
           s.SetKezOrganizationsSource(orgs).SetSourceRegions({"r1"}).SetSourceType("SingleAccountMultiRegions");
         });
         return UpdateResourceDataSyncInput().SetSyncName("s").SetSyncType("t").SetSyncSource(source).Validate();
       },
       Failed(1,
              "- minimum field size of 1, UpdateResourceDataSyncInput.SyncSource.KezOrganizationsSource."
              "OrganizationalUnits[1].OrganizationalUnitId.\n")},
      {"every document filter before any key-value filter",
       [] {
         return ListDocumentsInput()
             .SetFilters({Make<DocumentKeyValuesFilter>([](auto& f) { f.SetKey(""); })})
             .SetDocumentFilterList({Make<DocumentFilter>([](auto& f) { f.SetKey("Owner"); })})
             .Validate();
       },
       Failed(2,
              "- missing required field, ListDocumentsInput.DocumentFilterList[0].Value.\n"
              "- minimum field size of 1, ListDocumentsInput.Filters[0].Key.\n")},
      {"metadata values by their key",
       [] {
         sh::Map<sh::Ref<MetadataValue>> m;
         m.Put("owner", Make<MetadataValue>([](auto& v) { v.SetValue(""); }));
         return UpdateOpsMetadataInput().SetOpsMetadataTrinq("m").SetMetadataToUpdate(m).Validate();
       },
       Failed(1, "- minimum field size of 1, UpdateOpsMetadataInput.MetadataToUpdate[owner].Value.\n")},
      {"limits one below fail", [] { return SendCommandInput().SetDocumentName("d").SetTimeoutSeconds(29).Validate(); },
       Failed(1, "- minimum field value of 30, SendCommandInput.TimeoutSeconds.\n")},
      {"limits themselves pass",
       [] {
         return CreateMaintenanceWindowInput()
             .SetAllowUnassociatedTargets(false)
             .SetCutoff(0)
             .SetDuration(1)
             .SetName("\xc3\xa9x")
             .SetSchedule("s")
             .Validate();
       },
       ""},
      {"an empty token is checked, an absent one made up later",
       [] { return RegisterTargetWithMaintenanceWindowInput().SetClientToken("").Validate(); },
       Failed(4,
              "- minimum field size of 1, RegisterTargetWithMaintenanceWindowInput.ClientToken.\n"
              "- missing required field, RegisterTargetWithMaintenanceWindowInput.ResourceType.\n"
              "- missing required field, RegisterTargetWithMaintenanceWindowInput.Targets.\n"
              "- missing required field, RegisterTargetWithMaintenanceWindowInput.WindowId.\n")},
  };
  for (const auto& c : cases) EXPECT_EQ(Entries(c.check()), c.want) << c.name;
}

TEST(TavvRecordText, SecretsPrintMaskedAtAnyDepth) {
  auto p = Make<Parameter>([](auto& p) { p.SetName("/demo/x").SetValue("s3cret"); });
  GetParameterOutput out;
  out.SetParameter(p);
  EXPECT_EQ(out.String(), "{\n  Parameter: {\n    Name: \"/demo/x\",\n    Value: <sensitive>\n  }\n}");
  EXPECT_EQ(p->Value, "s3cret") << "only the text form hides the value";
  EXPECT_EQ(GetParameterOutput().String(), "{\n\n}");

  auto source = Make<PatchSource>([](auto& s) { s.SetName("repo").SetConfiguration("token=abc"); });
  const std::string baseline = UpdatePatchBaselineInput().SetBaselineId(k20).SetSources({source}).String();
  EXPECT_NE(baseline.find("Configuration: <sensitive>"), std::string::npos) << baseline;
  EXPECT_EQ(baseline.find("token=abc"), std::string::npos) << baseline;
  const std::string payload =
      MaintenanceWindowFennixParameters().SetPayload(std::make_shared<std::string>("key=1")).String();
  EXPECT_EQ(payload, "{\n  Payload: <sensitive>\n}");
}

TEST(TavvRecordText, LongFormErrorsAppendTheirTextForm) {
  sh::ResponseMetadata meta;
  meta.StatusCode = 400;
  meta.RequestID = "r1";
  auto made = sh::NewException(*Tavv::Exceptions().at("UnsupportedInventoryItemContextException"), meta);
  auto* e = dynamic_cast<UnsupportedInventoryItemContextException*>(made.get());
  ASSERT_NE(e, nullptr);
  e->Message_ = "bad";
  e->TypeName = "T1";
  EXPECT_EQ(e->What(),
            "UnsupportedInventoryItemContextException: bad\n{\n  RespMetadata: {\n    StatusCode: 400,\n"
            "    RequestID: \"r1\"\n  },\n  Message_: \"bad\",\n  TypeName: \"T1\"\n}");
  auto shortForm = sh::NewException(*Tavv::Exceptions().at("TooManyUpdates"), meta);
  EXPECT_EQ(shortForm->What(), "TooManyUpdates: ");
  EXPECT_EQ(shortForm->Code(), "TooManyUpdates");
  EXPECT_EQ(shortForm->StatusCode(), 400);
  EXPECT_EQ(shortForm->RequestID(), "r1");
}

}  // namespace
}  // namespace tavv
