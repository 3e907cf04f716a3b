// Parameter validation errors: one error per violated field, collected for
// one input record into ErrInvalidParams, which names every field by its
// full path. Errors are built and nested by one thread, then immutable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::request {

// Input records that check themselves; the error is an ErrInvalidParams.
class Validator {
 public:
  virtual ~Validator() = default;
  virtual kezerr::Err Validate() const = 0;
};

class ErrInvalidParam : public kezerr::Error {
 public:
  ErrInvalidParam(std::string field, std::string code, std::string msg)
      : field_(std::move(field)), code_(std::move(code)), msg_(std::move(msg)) {}
  void AddNestedContext(const std::string& ctx);
  std::string Code() const override { return code_; }
  std::string What() const override { return code_ + ": " + Message(); }
  std::string Field() const;
  std::string Message() const override { return msg_ + ", " + Field() + "."; }
  kezerr::Err OrigErr() const override { return nullptr; }
  void SetContext(const std::string& ctx) { context_ = ctx; }

 private:
  std::string context_;
  std::string nested_context_;
  std::string field_;
  std::string code_;
  std::string msg_;
};
using ErrInvalidParamPtr = std::shared_ptr<ErrInvalidParam>;

class ErrParamRequired final : public ErrInvalidParam {
 public:
  explicit ErrParamRequired(std::string field)
      : ErrInvalidParam(std::move(field), "ParamRequiredError", "missing required field") {}
};
class ErrParamMinValue final : public ErrInvalidParam {
 public:
  ErrParamMinValue(std::string field, double min);
  double MinValue() const { return min_; }

 private:
  double min_;
};
class ErrParamMinLen final : public ErrInvalidParam {
 public:
  ErrParamMinLen(std::string field, int min);
  int MinLen() const { return min_; }

 private:
  int min_;
};
class ErrParamMaxLen final : public ErrInvalidParam {
 public:
  ErrParamMaxLen(std::string field, int max, const std::string& value);
  int MaxLen() const { return max_; }

 private:
  int max_;
};
class ErrParamFormat final : public ErrInvalidParam {
 public:
  ErrParamFormat(std::string field, std::string format, const std::string& value);
  const std::string& Format() const { return format_; }

 private:
  std::string format_;
};

ErrInvalidParamPtr NewErrParamRequired(std::string field);
ErrInvalidParamPtr NewErrParamMinValue(std::string field, double min);
ErrInvalidParamPtr NewErrParamMinLen(std::string field, int min);
ErrInvalidParamPtr NewErrParamMaxLen(std::string field, int max, const std::string& value);
ErrInvalidParamPtr NewErrParamFormat(std::string field, std::string format, const std::string& value);

class ErrInvalidParams final : public kezerr::BatchedErrors {
 public:
  explicit ErrInvalidParams(std::string context = "") : Context(std::move(context)) {}
  std::string Context;

  void Add(ErrInvalidParamPtr err);
  void AddNested(const std::string& nested_ctx, const ErrInvalidParams& nested);
  int Len() const { return static_cast<int>(errs_.size()); }
  std::string Code() const override { return "InvalidParameter"; }
  std::string Message() const override;
  std::string What() const override;
  kezerr::Err OrigErr() const override;
  std::vector<kezerr::Err> OrigErrs() const override;
  const std::vector<ErrInvalidParamPtr>& Errs() const { return errs_; }

 private:
  std::vector<ErrInvalidParamPtr> errs_;
};

}  // namespace kez::request
