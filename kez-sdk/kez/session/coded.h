// The SDK's coded errors as the session's plain error values: the text is
// the coded form ("code: message" and "caused by: " the cause), and the
// cause stays attached. Immutable values; safe to share across threads.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/result/result.h"
#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::session {

class Coded {
 public:
  Coded(std::string code, std::string message) : code_(std::move(code)), message_(std::move(message)) {}
  Coded(std::string code, std::string message, base::Error cause)
      : code_(std::move(code)), message_(std::move(message)), cause_(std::move(cause)) {}

  base::Error ToError() const {
    const std::string text =
        kezerr::New(code_, message_, cause_ ? kezerr::Plain(cause_->What()) : nullptr)->What();
    return cause_ ? base::Error(text, *cause_) : base::Error(text);
  }

 private:
  std::string code_;
  std::string message_;
  std::optional<base::Error> cause_;
};

}  // namespace kez::session
