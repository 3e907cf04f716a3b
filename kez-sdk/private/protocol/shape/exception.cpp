#include "kez-sdk/private/protocol/shape/exception.h"

#include <cstddef>

#include "kez-sdk/private/protocol/shape/text_form.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace kez::protocol::shape {
namespace {

constinit const FieldDesc kMetaFields[] = {
    {.name = "StatusCode", .type = &kInteger, .offset = offsetof(ResponseMetadata, StatusCode)},
    {.name = "RequestID", .type = &kString, .offset = offsetof(ResponseMetadata, RequestID)},
};

}  // namespace

constinit const StructDesc kResponseMetadataDesc{
    .name = "ResponseMetadata", .fields = kMetaFields, .count = 2, .make = &MakeRecord<ResponseMetadata>};
constinit const TypeDesc kResponseMetadata{.kind = Kind::Structure, .record = &kResponseMetadataDesc, .ops = &kRecordOps};

const StructDesc& ResponseMetadata::Descriptor() const { return kResponseMetadataDesc; }

namespace {

const ResponseMetadata* MetaOf(const Exception& e) {
  const FieldDesc* f = e.Descriptor().Field("RespMetadata");
  if (!f || f->type->kind != Kind::Structure) return nullptr;
  return dynamic_cast<const ResponseMetadata*>(f->type->ops->record(SlotOf(e, *f)));
}

}  // namespace

std::string Exception::Message() const {
  const FieldDesc* f = Descriptor().Field("Message_");
  if (!f || f->type->kind != Kind::String) return "";
  auto& s = SlotAs<StringSlot>(*this, *f);
  return s ? *s : "";
}

std::string Exception::What() const {
  std::string out = Code() + ": " + Message();
  if (Descriptor().long_error) out += "\n" + Prettify(*this);
  return out;
}

int Exception::StatusCode() const {
  auto* m = MetaOf(*this);
  return m && m->StatusCode ? static_cast<int>(*m->StatusCode) : 0;
}

std::string Exception::RequestID() const {
  auto* m = MetaOf(*this);
  return m && m->RequestID ? *m->RequestID : "";
}

std::shared_ptr<Exception> NewException(const StructDesc& desc, const ResponseMetadata& meta) {
  auto rec = std::dynamic_pointer_cast<Exception>(desc.make());
  if (!rec) return nullptr;
  if (const FieldDesc* f = desc.Field("RespMetadata"); f && f->type->kind == Kind::Structure) {
    void* slot = SlotOf(*rec, *f);
    f->type->ops->make(*f->type, slot);
    auto* m = dynamic_cast<ResponseMetadata*>(f->type->ops->record(slot));
    if (m) {
      m->StatusCode = meta.StatusCode;
      m->RequestID = meta.RequestID;
    }
  }
  return rec;
}

}  // namespace kez::protocol::shape
