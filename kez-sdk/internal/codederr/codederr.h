// A coded error of the cloud SDK as this branch produces it: a machine-
// readable code, a message and an optional cause, printed as
// "code: message" and, with a cause, "\ncaused by: <cause>". Immutable value;
// safe to copy across threads. Maps one-to-one onto the SDK's coded errors.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/result/result.h"

namespace internal::codederr {

class Coded {
 public:
  Coded() = default;
  Coded(std::string code, std::string message) : code_(std::move(code)), message_(std::move(message)) {}
  Coded(std::string code, std::string message, base::Error cause)
      : code_(std::move(code)), message_(std::move(message)),
        cause_(std::make_shared<const base::Error>(std::move(cause))) {}

  const std::string& Code() const { return code_; }
  const std::string& Message() const { return message_; }
  const base::Error* Cause() const { return cause_.get(); }

  std::string Text() const {
    std::string text = code_ + ": " + message_;
    if (cause_) text += "\ncaused by: " + cause_->What();
    return text;
  }
  // As a plain error value, keeping the cause attached.
  base::Error ToError() const { return cause_ ? base::Error(Text(), *cause_) : base::Error(Text()); }

 private:
  std::string code_;
  std::string message_;
  std::shared_ptr<const base::Error> cause_;
};

// A text in double quotes with backslash escapes, as the "%q" placeholder of
// the SDK's message formats prints it.
inline std::string Quote(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace internal::codederr
