#include "kez-sdk/kez/request/validation.h"

#include <fmt/format.h>

namespace kez::request {

void ErrInvalidParam::AddNestedContext(const std::string& ctx) {
  nested_context_ = nested_context_.empty() ? ctx : ctx + "." + nested_context_;
}

std::string ErrInvalidParam::Field() const {
  std::string out = context_;
  if (!out.empty()) out += ".";
  if (!nested_context_.empty()) out += nested_context_ + ".";
  return out + field_;
}

ErrParamMinValue::ErrParamMinValue(std::string field, double min)
    : ErrInvalidParam(std::move(field), "ParamMinValueError", fmt::format("minimum field value of {}", min)),
      min_(min) {}
ErrParamMinLen::ErrParamMinLen(std::string field, int min)
    : ErrInvalidParam(std::move(field), "ParamMinLenError", fmt::format("minimum field size of {}", min)), min_(min) {}
ErrParamMaxLen::ErrParamMaxLen(std::string field, int max, const std::string& value)
    : ErrInvalidParam(std::move(field), "ParamMaxLenError", fmt::format("maximum size of {}, {}", max, value)),
      max_(max) {}
ErrParamFormat::ErrParamFormat(std::string field, std::string format, const std::string& value)
    : ErrInvalidParam(std::move(field), "ParamFormatInvalidError", fmt::format("format {}, {}", format, value)),
      format_(std::move(format)) {}

ErrInvalidParamPtr NewErrParamRequired(std::string field) { return std::make_shared<ErrParamRequired>(std::move(field)); }
ErrInvalidParamPtr NewErrParamMinValue(std::string field, double min) {
  return std::make_shared<ErrParamMinValue>(std::move(field), min);
}
ErrInvalidParamPtr NewErrParamMinLen(std::string field, int min) {
  return std::make_shared<ErrParamMinLen>(std::move(field), min);
}
ErrInvalidParamPtr NewErrParamMaxLen(std::string field, int max, const std::string& value) {
  return std::make_shared<ErrParamMaxLen>(std::move(field), max, value);
}
ErrInvalidParamPtr NewErrParamFormat(std::string field, std::string format, const std::string& value) {
  return std::make_shared<ErrParamFormat>(std::move(field), std::move(format), value);
}

void ErrInvalidParams::Add(ErrInvalidParamPtr err) {
  err->SetContext(Context);
  errs_.push_back(std::move(err));
}

void ErrInvalidParams::AddNested(const std::string& nested_ctx, const ErrInvalidParams& nested) {
  for (const auto& e : nested.errs_) {
    e->SetContext(Context);
    e->AddNestedContext(nested_ctx);
    errs_.push_back(e);
  }
}

std::string ErrInvalidParams::Message() const { return fmt::format("{} validation error(s) found.", errs_.size()); }

std::string ErrInvalidParams::What() const {
  std::string out = Code() + ": " + Message() + "\n";
  for (const auto& e : errs_) out += "- " + e->Message() + "\n";
  return out;
}

kezerr::Err ErrInvalidParams::OrigErr() const { return kezerr::NewBatchError(Code(), Message(), OrigErrs()); }

std::vector<kezerr::Err> ErrInvalidParams::OrigErrs() const { return {errs_.begin(), errs_.end()}; }

}  // namespace kez::request
