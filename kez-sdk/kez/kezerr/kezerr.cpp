#include "kez-sdk/kez/kezerr/kezerr.h"

#include <cstdio>
#include <utility>

namespace kez::kezerr {
namespace {

class PlainError final : public ErrorValue {
 public:
  explicit PlainError(std::string text) : text_(std::move(text)) {}
  std::string What() const override { return text_; }

 private:
  std::string text_;
};

// Joins the texts of several causes, one per line.
class ErrorList final : public ErrorValue {
 public:
  explicit ErrorList(std::vector<Err> errs) : errs_(std::move(errs)) {}
  std::string What() const override {
    std::string out;
    for (size_t i = 0; i < errs_.size(); ++i) {
      if (i) out += '\n';
      out += errs_[i]->What();
    }
    return out;
  }

 private:
  std::vector<Err> errs_;
};

class BaseError final : public BatchedErrors {
 public:
  BaseError(std::string code, std::string message, std::vector<Err> errs)
      : code_(std::move(code)), message_(std::move(message)), errs_(std::move(errs)) {}
  std::string Code() const override { return code_; }
  std::string Message() const override { return message_; }
  std::string What() const override {
    Err causes;
    if (!errs_.empty()) causes = std::make_shared<ErrorList>(errs_);
    return SprintError(code_, message_, "", causes);
  }
  Err OrigErr() const override {
    switch (errs_.size()) {
      case 0:
        return nullptr;
      case 1:
        return errs_[0];
      default:
        if (auto* first = As<Error>(errs_[0])) {
          return NewBatchError(first->Code(), first->Message(), std::vector<Err>(errs_.begin() + 1, errs_.end()));
        }
        return NewBatchError("BatchedErrors", "multiple errors occurred", errs_);
    }
  }
  std::vector<Err> OrigErrs() const override { return errs_; }

 private:
  std::string code_;
  std::string message_;
  std::vector<Err> errs_;
};

class RequestError final : public RequestFailure, public BatchedErrors {
 public:
  RequestError(std::shared_ptr<const Error> err, int status, std::string id)
      : err_(std::move(err)), status_(status), id_(std::move(id)) {}
  std::string Code() const override { return err_->Code(); }
  std::string Message() const override { return err_->Message(); }
  Err OrigErr() const override { return err_->OrigErr(); }
  std::string What() const override {
    char extra[64];
    std::snprintf(extra, sizeof extra, "status code: %d, request id: ", status_);
    return SprintError(Code(), Message(), extra + id_, OrigErr());
  }
  int StatusCode() const override { return status_; }
  std::string RequestID() const override { return id_; }
  std::vector<Err> OrigErrs() const override {
    if (auto* b = dynamic_cast<const BatchedErrors*>(err_.get())) return b->OrigErrs();
    return {err_->OrigErr()};
  }

 private:
  std::shared_ptr<const Error> err_;
  int status_;
  std::string id_;
};

class UnmarshalErr final : public UnmarshalError {
 public:
  UnmarshalErr(std::shared_ptr<const Error> err, std::string bytes) : err_(std::move(err)), bytes_(std::move(bytes)) {}
  std::string Code() const override { return err_->Code(); }
  std::string Message() const override { return err_->Message(); }
  Err OrigErr() const override { return err_->OrigErr(); }
  std::string What() const override { return SprintError(Code(), Message(), HexDump(bytes_), OrigErr()); }
  const std::string& Bytes() const override { return bytes_; }

 private:
  std::shared_ptr<const Error> err_;
  std::string bytes_;
};

}  // namespace

Err Plain(std::string text) { return std::make_shared<PlainError>(std::move(text)); }

std::shared_ptr<const BatchedErrors> New(std::string code, std::string message, Err cause) {
  std::vector<Err> errs;
  if (cause) errs.push_back(std::move(cause));
  return std::make_shared<BaseError>(std::move(code), std::move(message), std::move(errs));
}

std::shared_ptr<const BatchedErrors> NewBatchError(std::string code, std::string message, std::vector<Err> errs) {
  return std::make_shared<BaseError>(std::move(code), std::move(message), std::move(errs));
}

std::shared_ptr<const RequestFailure> NewRequestFailure(std::shared_ptr<const Error> err, int status_code,
                                                        std::string request_id) {
  return std::make_shared<RequestError>(std::move(err), status_code, std::move(request_id));
}

std::shared_ptr<const UnmarshalError> NewUnmarshalError(Err cause, std::string message, std::string bytes) {
  return std::make_shared<UnmarshalErr>(New("UnmarshalError", std::move(message), std::move(cause)),
                                        std::move(bytes));
}

std::string SprintError(const std::string& code, const std::string& message, const std::string& extra,
                        const Err& cause) {
  std::string out = code + ": " + message;
  if (!extra.empty()) out += "\n\t" + extra;
  if (cause) out += "\ncaused by: " + cause->What();
  return out;
}

std::string HexDump(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  std::string chars;
  size_t used = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (used == 0) {
      char off[32];
      std::snprintf(off, sizeof off, "%08zx  ", i);
      out += off;
    }
    auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
    out += ' ';
    if (used == 7) out += ' ';
    if (used == 15) out += " |";
    chars += (b < 32 || b > 126) ? '.' : static_cast<char>(b);
    if (++used == 16) {
      out += chars + "|\n";
      chars.clear();
      used = 0;
    }
  }
  if (used > 0) {
    for (; used < 16; ++used) out += used == 7 ? "    " : used == 15 ? "    |" : "   ";
    out += chars + "|\n";
  }
  return out;
}

std::string CodeOf(const Err& e) {
  if (auto* c = As<Error>(e)) return c->Code();
  return "";
}

}  // namespace kez::kezerr
