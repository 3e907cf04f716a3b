// The workflow context: the variables that the states of one state-machine
// run share. A variable holds a JSON value or a shared object of the caller
// (a service, a record) that states fetch back by its type; queries see the
// JSON form of the variables, objects through the form they were stored with.
// DefaultContext serialises Get, Set and Query on one lock that guards the
// variable map only; the objects stored in it guard themselves.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::workflow {

class Value {
 public:
  Value() = default;  // no value
  Value(nlohmann::json json) : json_(std::move(json)) {}
  Value(const char* text) : json_(nlohmann::json(text)) {}
  Value(std::string text) : json_(nlohmann::json(std::move(text))) {}
  Value(bool b) : json_(nlohmann::json(b)) {}

  // An object kept by reference; jsonForm (called under the context's lock,
  // so it must not reach back into the context) gives what queries see, and
  // without one the object is invisible to queries.
  template <typename T>
  static Value Object(std::shared_ptr<T> object,
                      std::type_identity_t<std::function<nlohmann::json(const T&)>> jsonForm = {}) {
    Value v;
    if (jsonForm && object) v.jsonForm_ = [object, jsonForm] { return jsonForm(*object); };
    v.object_ = std::move(object);
    return v;
  }

  bool Empty() const { return !json_ && !object_.has_value(); }
  // The plain JSON value, or nullptr for objects and no value.
  const nlohmann::json* Json() const { return json_ ? &*json_ : nullptr; }
  // The object when it was stored as std::shared_ptr<T>, else null.
  template <typename T>
  std::shared_ptr<T> As() const {
    if (const auto* p = std::any_cast<std::shared_ptr<T>>(&object_)) return *p;
    return nullptr;
  }
  // What a query sees of the value.
  std::optional<nlohmann::json> JsonForm() const;
  // A boolean JSON value.
  std::optional<bool> Bool() const;

 private:
  std::optional<nlohmann::json> json_;
  std::any object_;
  std::function<nlohmann::json()> jsonForm_;
};

class Context {
 public:
  virtual ~Context() = default;
  virtual base::Result<std::string> ConvertToString(const nlohmann::json& value) const = 0;
  // The stored value itself, or no value.
  virtual Value Get(const std::string& key) const = 0;
  // The value at a JSONPath ("$..." form) in the JSON form of all variables.
  virtual base::Result<nlohmann::json> Query(std::string_view path) const = 0;
  virtual void Set(const std::string& key, Value value) = 0;
};
using ContextPtr = std::shared_ptr<Context>;

class DefaultContext : public Context {
 public:
  base::Result<std::string> ConvertToString(const nlohmann::json& value) const override;
  Value Get(const std::string& key) const override;
  base::Result<nlohmann::json> Query(std::string_view path) const override;
  void Set(const std::string& key, Value value) override;

 private:
  mutable std::mutex lock_;
  std::map<std::string, Value, std::less<>> variables_;
};

std::shared_ptr<DefaultContext> NewDefaultContext();

// Texts as themselves, numbers in their shortest decimal form without
// exponent, booleans as "true"/"false"; anything else fails.
base::Result<std::string> ConvertToString(const nlohmann::json& value);

namespace detail {
// The context of one Map element: Get of key answers val; everything else,
// Set included, goes to the enclosing context.
ContextPtr NewWrapperContext(ContextPtr ctx, std::string key, Value val);
}  // namespace detail

}  // namespace vytrig::workflow
