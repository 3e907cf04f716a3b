// The records every JSON-over-HTTP operation builds on: the request's
// "secret", the answer's "errorMessage" and "stackTrace", and the
// per-request state. An operation derives its own records from these; each
// record reads or writes its own keys after those of its base. Records
// belong to one request at a time.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"
#include "vytrig/common/httprest/field_reader.h"

namespace vytrig::common::httprest {

struct HttpRequestBase {
  virtual ~HttpRequestBase() = default;
  std::string Secret;  // "secret"

  // Reads the record's keys; an override calls its base first.
  virtual void Decode(FieldReader& in) { in.String("secret", Secret); }
};

struct HttpResponseBase {
  virtual ~HttpResponseBase() = default;
  std::optional<std::string> ErrorMessage;  // "errorMessage", left out when absent
  std::vector<std::string> StackTrace;      // "stackTrace", left out when empty

  // Writes the record's keys; an override calls its base first.
  virtual base::Status Encode(nlohmann::ordered_json& out) const {
    if (ErrorMessage) out["errorMessage"] = *ErrorMessage;
    if (!StackTrace.empty()) out["stackTrace"] = StackTrace;
    return {};
  }
};

struct HttpSessionBase {
  virtual ~HttpSessionBase() = default;
  const base::httpserver::Request* RawHttpRequest = nullptr;
  int ResponseStatusCode = 0;  // 0: not chosen yet
};

// A handler's view of the records it is handed: a foreign type is a
// programming fault and fails the request as an unexpected failure.
template <typename T>
T& SessionAs(HttpSessionBase& s) {
  auto* p = dynamic_cast<T*>(&s);
  if (!p) throw std::logic_error("unexpected session type");
  return *p;
}
template <typename T>
T& RequestAs(HttpRequestBase& r) {
  auto* p = dynamic_cast<T*>(&r);
  if (!p) throw std::logic_error("unexpected request type");
  return *p;
}

}  // namespace vytrig::common::httprest
