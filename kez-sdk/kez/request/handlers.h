// Named handler lists: the pipeline of one request is fourteen ordered
// lists of named steps that work on the request in place. A list and a
// Handlers set are used by one thread at a time; clients keep theirs
// read-only after construction and requests work on copies.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kez::request {

class Request;

struct NamedHandler {
  std::string Name;
  std::function<void(Request&)> Fn;
};

inline constexpr const char* kAnonymousHandlerName = "__anonymous";

struct HandlerListRunItem {
  int Index = 0;
  NamedHandler Handler;
  Request* Req = nullptr;
};

class HandlerList {
 public:
  // Returns false to stop the run after a handler.
  std::function<bool(const HandlerListRunItem&)> AfterEachFn;

  int Len() const { return static_cast<int>(list_.size()); }
  void Clear() { list_.clear(); }
  void PushBack(std::function<void(Request&)> fn) { PushBackNamed({kAnonymousHandlerName, std::move(fn)}); }
  void PushBackNamed(NamedHandler h);
  void PushFront(std::function<void(Request&)> fn) { PushFrontNamed({kAnonymousHandlerName, std::move(fn)}); }
  void PushFrontNamed(NamedHandler h);
  void Remove(const NamedHandler& h) { RemoveByName(h.Name); }
  void RemoveByName(const std::string& name);
  bool SwapNamed(const NamedHandler& h);
  bool Swap(const std::string& name, const NamedHandler& replacement);
  void SetBackNamed(const NamedHandler& h);
  void SetFrontNamed(const NamedHandler& h);
  void Run(Request& r) const;

  const std::vector<NamedHandler>& Items() const { return list_; }
  // A copy whose storage is exactly its length.
  HandlerList Copy() const;

 private:
  std::vector<NamedHandler> list_;
};

// True while the request has no error.
bool HandlerListStopOnError(const HandlerListRunItem& item);

struct Handlers {
  HandlerList Validate;
  HandlerList Build;
  HandlerList BuildStream;
  HandlerList Sign;
  HandlerList Send;
  HandlerList ValidateResponse;
  HandlerList Unmarshal;
  HandlerList UnmarshalStream;
  HandlerList UnmarshalMeta;
  HandlerList UnmarshalError;
  HandlerList Retry;
  HandlerList AfterRetry;
  HandlerList CompleteAttempt;
  HandlerList Complete;

  Handlers Copy() const;
  void Clear();
  bool IsEmpty() const;
};

}  // namespace kez::request
