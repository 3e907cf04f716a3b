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

struct Error {
  ErrorCode Code = kLoadFailed;
  std::string Message;

  // "<code> - <message>"
  std::string Text() const;
  base::Error AsError() const { return base::Error(Text()); }
};

}  // namespace vytrig::jsonValidation
