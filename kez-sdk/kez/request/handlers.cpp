#include "kez-sdk/kez/request/handlers.h"

#include <algorithm>

#include "kez-sdk/kez/request/request.h"

namespace kez::request {

void HandlerList::PushBackNamed(NamedHandler h) {
  if (list_.capacity() == 0) list_.reserve(5);
  list_.push_back(std::move(h));
}

void HandlerList::PushFrontNamed(NamedHandler h) { list_.insert(list_.begin(), std::move(h)); }

void HandlerList::RemoveByName(const std::string& name) {
  std::erase_if(list_, [&](const NamedHandler& h) { return h.Name == name; });
}

bool HandlerList::SwapNamed(const NamedHandler& h) {
  bool swapped = false;
  for (auto& item : list_) {
    if (item.Name == h.Name) {
      item.Fn = h.Fn;
      swapped = true;
    }
  }
  return swapped;
}

bool HandlerList::Swap(const std::string& name, const NamedHandler& replacement) {
  bool swapped = false;
  for (auto& item : list_) {
    if (item.Name == name) {
      item = replacement;
      swapped = true;
    }
  }
  return swapped;
}

void HandlerList::SetBackNamed(const NamedHandler& h) {
  if (!SwapNamed(h)) PushBackNamed(h);
}

void HandlerList::SetFrontNamed(const NamedHandler& h) {
  if (!SwapNamed(h)) PushFrontNamed(h);
}

void HandlerList::Run(Request& r) const {
  // Handlers added during the run take part in the next run only; run from a
  // snapshot so a handler may change this list safely.
  const size_t n = list_.size();
  if (n == 0) return;
  std::vector<NamedHandler> snapshot(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(n));
  for (size_t i = 0; i < n; ++i) {
    snapshot[i].Fn(r);
    if (AfterEachFn && !AfterEachFn(HandlerListRunItem{static_cast<int>(i), snapshot[i], &r})) return;
  }
}

HandlerList HandlerList::Copy() const {
  HandlerList c;
  c.AfterEachFn = AfterEachFn;
  c.list_.reserve(list_.size());
  c.list_.assign(list_.begin(), list_.end());
  return c;
}

bool HandlerListStopOnError(const HandlerListRunItem& item) { return item.Req->Error == nullptr; }

Handlers Handlers::Copy() const {
  return Handlers{Validate.Copy(),       Build.Copy(),     BuildStream.Copy(),   Sign.Copy(),
                  Send.Copy(),           ValidateResponse.Copy(), Unmarshal.Copy(), UnmarshalStream.Copy(),
                  UnmarshalMeta.Copy(),  UnmarshalError.Copy(),   Retry.Copy(),     AfterRetry.Copy(),
                  CompleteAttempt.Copy(), Complete.Copy()};
}

void Handlers::Clear() {
  for (HandlerList* l : {&Validate, &Build, &BuildStream, &Sign, &Send, &ValidateResponse, &Unmarshal,
                         &UnmarshalStream, &UnmarshalMeta, &UnmarshalError, &Retry, &AfterRetry, &CompleteAttempt,
                         &Complete}) {
    l->Clear();
  }
}

bool Handlers::IsEmpty() const {
  for (const HandlerList* l : {&Validate, &Build, &BuildStream, &Sign, &Send, &ValidateResponse, &Unmarshal,
                               &UnmarshalStream, &UnmarshalMeta, &UnmarshalError, &Retry, &AfterRetry,
                               &CompleteAttempt, &Complete}) {
    if (l->Len() != 0) return false;
  }
  return true;
}

}  // namespace kez::request
