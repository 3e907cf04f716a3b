// The result of a schema check that did not pass: a code saying whether the
// check could not run (1) or the document broke the schema (2), and the text.
// A plain value; copy it freely across threads.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::jsonValidation {

enum ErrorCode : int {
  kLoadFailed = 1,       // the schema or the document could not be loaded
  kSchemaViolation = 2,  // the document does not conform
};

// The code of a base::Error made from a kSchemaViolation result.
inline constexpr base::ErrorCode kBreaksSchema{"document breaks its schema"};

struct Error {
  ErrorCode Code = kLoadFailed;
  std::string Message;

  // "<code> - <message>"
  std::string Text() const;
  base::Error AsError() const {
    return Code == kSchemaViolation ? base::Error(kBreaksSchema, Text()) : base::Error(Text());
  }
};

}  // namespace vytrig::jsonValidation
