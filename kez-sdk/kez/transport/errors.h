// Transport failures, shaped so the retry rules can tell them apart: a URL
// error wraps every failure of one exchange; network operation errors carry
// the operation ("dial", "read", "write") and whether they are temporary;
// a cancelled exchange has its own type. Immutable values.
#pragma once

#include <string>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::transport {

// `<Op> "<url>": <cause>`, Op being the method as "Post", "Get", ...
class URLError final : public kezerr::ErrorValue {
 public:
  URLError(std::string op, std::string url, kezerr::Err err)
      : op_(std::move(op)), url_(std::move(url)), err_(std::move(err)) {}
  std::string What() const override { return op_ + " \"" + url_ + "\": " + (err_ ? err_->What() : ""); }
  const std::string& Op() const { return op_; }
  const std::string& Url() const { return url_; }
  const kezerr::Err& Err() const { return err_; }

 private:
  std::string op_, url_;
  kezerr::Err err_;
};

// "<op> tcp <addr>: <detail>"; Errno is the system's error number, 0 when
// the failure had none.
class OpError final : public kezerr::TemporaryError {
 public:
  OpError(std::string op, std::string addr, std::string detail, bool temporary, int err = 0)
      : op_(std::move(op)), addr_(std::move(addr)), detail_(std::move(detail)), temporary_(temporary), errno_(err) {}
  std::string What() const override { return op_ + " tcp " + addr_ + ": " + detail_; }
  bool Temporary() const override { return temporary_; }
  const std::string& Op() const { return op_; }
  int Errno() const { return errno_; }

 private:
  std::string op_, addr_, detail_;
  bool temporary_;
  int errno_;
};

// The client's own error for an exchange abandoned because its context ended.
class CanceledError final : public kezerr::ErrorValue {
 public:
  std::string What() const override { return "HTTP request cancelled"; }
};

}  // namespace kez::transport

namespace kez::transport {

// A failure that retrying may cure, such as a time-out.
class TemporaryText final : public kezerr::TemporaryError {
 public:
  explicit TemporaryText(std::string text) : text_(std::move(text)) {}
  std::string What() const override { return text_; }
  bool Temporary() const override { return true; }

 private:
  std::string text_;
};

}  // namespace kez::transport
