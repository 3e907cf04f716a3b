// Service error records: the response metadata every error record carries,
// the base that makes a generated error record a coded request failure, and
// the table by which protocols turn an error code into a new error record.
// Tables are immutable after construction; records as any record.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {

// HTTP status and request id of the failed call; never part of a body.
struct ResponseMetadata final : Record {
  std::optional<int64_t> StatusCode;
  std::optional<std::string> RequestID;
  const StructDesc& Descriptor() const override;
};
extern const TypeDesc kResponseMetadata;

// Generated error records derive from this. Their fields hold
// `RespMetadata` (a ResponseMetadata) and `Message_`, found by name.
class Exception : public Record, public kezerr::RequestFailure {
 public:
  std::string Code() const override { return Descriptor().name; }
  // The message, "" when absent.
  std::string Message() const override;
  kezerr::Err OrigErr() const override { return nullptr; }
  // "code: message", and for long-form records a line break and the text form.
  std::string What() const override;
  int StatusCode() const override;
  std::string RequestID() const override;
};

// Error code to error record, as the service's error table lists them.
using ExceptionTable = std::map<std::string, const StructDesc*, std::less<>>;

// A new error record of the description holding the metadata, other fields absent.
std::shared_ptr<Exception> NewException(const StructDesc& desc, const ResponseMetadata& meta);

}  // namespace kez::protocol::shape
