// The SDK's error model. Every SDK failure is an immutable error value shared
// by pointer; coded errors carry a code, a message and causes, request
// failures add the HTTP status and request id, unmarshal errors the raw body.
// Callers test an error's kind with As<T>. Values may be shared across threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kez::kezerr {

// Any error of the SDK, coded or not. What() is the full text.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string What() const = 0;
};
using Err = std::shared_ptr<const ErrorValue>;

// The coded error interface (code, message, cause).
class Error : public virtual ErrorValue {
 public:
  virtual std::string Code() const = 0;
  virtual std::string Message() const = 0;
  virtual Err OrigErr() const = 0;
};

class BatchedErrors : public virtual Error {
 public:
  virtual std::vector<Err> OrigErrs() const = 0;
};

class RequestFailure : public virtual Error {
 public:
  virtual int StatusCode() const = 0;
  virtual std::string RequestID() const = 0;
};

class UnmarshalError : public virtual Error {
 public:
  virtual const std::string& Bytes() const = 0;
};

// An error that can tell whether retrying may help (network errors).
class TemporaryError : public virtual ErrorValue {
 public:
  virtual bool Temporary() const = 0;
};

// A plain error holding only its text.
Err Plain(std::string text);

// Returns the error as T when it implements T, else nullptr.
template <typename T>
const T* As(const Err& e) {
  return dynamic_cast<const T*>(e.get());
}
template <typename T>
std::shared_ptr<const T> AsShared(const Err& e) {
  return std::dynamic_pointer_cast<const T>(e);
}

// A coded error; a null cause is dropped.
std::shared_ptr<const BatchedErrors> New(std::string code, std::string message, Err cause);
std::shared_ptr<const BatchedErrors> NewBatchError(std::string code, std::string message, std::vector<Err> errs);
std::shared_ptr<const RequestFailure> NewRequestFailure(std::shared_ptr<const Error> err, int status_code,
                                                        std::string request_id);
std::shared_ptr<const UnmarshalError> NewUnmarshalError(Err cause, std::string message, std::string bytes);

// "code: message", then "\n\t" and extra when extra is not empty, then
// "\ncaused by: " and the cause's text when there is a cause.
std::string SprintError(const std::string& code, const std::string& message, const std::string& extra,
                        const Err& cause);

// The canonical hex dump: offset, sixteen bytes in two groups, printable
// characters between bars, one line per sixteen bytes.
std::string HexDump(const std::string& bytes);

// The code of a coded error, or "" for any other error or none.
std::string CodeOf(const Err& e);

}  // namespace kez::kezerr
