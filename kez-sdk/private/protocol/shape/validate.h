// The parameter check of records that have one: required fields, minimum
// lengths and values in field order, then the nested checks. Pure; safe from
// any thread for records not being changed.
#pragma once

#include <memory>

#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {

// Every failed rule of the record and of its checked nested records, or
// nullptr when all pass.
std::shared_ptr<request::ErrInvalidParams> ValidateRecord(const Record& r);

// The same as the error value a Validate method answers.
kezerr::Err Validate(const Record& r);

}  // namespace kez::protocol::shape
