#include "vytrig/transitions/workflow/context.h"

#include "base/boolexpr/value.h"
#include "base/jsonpath/jsonpath.h"

namespace vytrig::workflow {
namespace {

// The variables as one document whose members are made on demand: a query
// for one variable never builds the JSON forms of the others.
class VariablesRoot : public base::jsonpath::Root {
 public:
  explicit VariablesRoot(const std::map<std::string, Value, std::less<>>& vars) : vars_(vars) {}

  const nlohmann::json* Member(std::string_view name) const override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return nullptr;
    if (const auto* j = it->second.Json()) return j;
    auto made = made_.find(it->first);
    if (made == made_.end()) {
      auto form = it->second.JsonForm();
      if (!form) return nullptr;
      made = made_.emplace(it->first, std::move(*form)).first;
    }
    return &made->second;
  }

  nlohmann::json Whole() const override {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : vars_) {
      if (const auto* j = Member(k)) doc[k] = *j;
    }
    return doc;
  }

 private:
  const std::map<std::string, Value, std::less<>>& vars_;
  mutable std::map<std::string, nlohmann::json, std::less<>> made_;
};

class WrapperContext : public Context {
 public:
  WrapperContext(ContextPtr ctx, std::string key, Value val)
      : ctx_(std::move(ctx)), key_(std::move(key)), val_(std::move(val)) {}

  base::Result<std::string> ConvertToString(const nlohmann::json& value) const override {
    return ctx_->ConvertToString(value);
  }
  Value Get(const std::string& key) const override { return key == key_ ? val_ : ctx_->Get(key); }
  base::Result<nlohmann::json> Query(std::string_view path) const override { return ctx_->Query(path); }
  void Set(const std::string& key, Value value) override { ctx_->Set(key, std::move(value)); }

 private:
  ContextPtr ctx_;
  std::string key_;
  Value val_;
};

}  // namespace

std::optional<nlohmann::json> Value::JsonForm() const {
  if (json_) return json_;
  if (jsonForm_) return jsonForm_();
  return std::nullopt;
}

std::optional<bool> Value::Bool() const {
  if (json_ && json_->is_boolean()) return json_->get<bool>();
  return std::nullopt;
}

base::Result<std::string> ConvertToString(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return base::boolexpr::NumberText(value.get<double>());
    default:
      return base::Fail("Type not supported ");
  }
}

base::Result<std::string> DefaultContext::ConvertToString(const nlohmann::json& value) const {
  return workflow::ConvertToString(value);
}

Value DefaultContext::Get(const std::string& key) const {
  std::lock_guard lock(lock_);
  auto it = variables_.find(key);
  return it == variables_.end() ? Value() : it->second;
}

base::Result<nlohmann::json> DefaultContext::Query(std::string_view path) const {
  auto parsed = base::jsonpath::Path::Parse(path);
  if (!parsed) return base::Fail(parsed.error());
  std::lock_guard lock(lock_);
  return parsed->Lookup(VariablesRoot(variables_));
}

void DefaultContext::Set(const std::string& key, Value value) {
  std::lock_guard lock(lock_);
  variables_[key] = std::move(value);
}

std::shared_ptr<DefaultContext> NewDefaultContext() { return std::make_shared<DefaultContext>(); }

namespace detail {
ContextPtr NewWrapperContext(ContextPtr ctx, std::string key, Value val) {
  return std::make_shared<WrapperContext>(std::move(ctx), std::move(key), std::move(val));
}
}  // namespace detail

}  // namespace vytrig::workflow
