// The dynamic values JMESPath expressions work on and answer: null, boolean,
// integer, double, text, point in time, list and object. Objects are views
// (records of the service clients, maps, JSON objects) that answer their
// members on demand. Values are immutable and may be shared across threads
// as long as the objects they view are not changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kez::internal::jmespath {

class Object;

class Value {
 public:
  using List = std::vector<Value>;
  using Time = std::chrono::system_clock::time_point;
  using ObjectPtr = std::shared_ptr<const Object>;

  Value() = default;  // null
  explicit Value(bool b) : v_(b) {}
  explicit Value(int64_t i) : v_(i) {}
  explicit Value(int i) : v_(static_cast<int64_t>(i)) {}
  explicit Value(double d) : v_(d) {}
  explicit Value(std::string s) : v_(std::move(s)) {}
  explicit Value(const char* s) : v_(std::string(s)) {}
  explicit Value(Time t) : v_(t) {}
  explicit Value(List l) : v_(std::move(l)) {}
  explicit Value(ObjectPtr o) : v_(std::move(o)) {}

  bool IsNull() const { return v_.index() == 0; }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsInt() const { return std::holds_alternative<int64_t>(v_); }
  bool IsDouble() const { return std::holds_alternative<double>(v_); }
  bool IsNumber() const { return IsInt() || IsDouble(); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsTime() const { return std::holds_alternative<Time>(v_); }
  bool IsList() const { return std::holds_alternative<List>(v_); }
  bool IsObject() const { return std::holds_alternative<ObjectPtr>(v_); }

  bool AsBool() const { return std::get<bool>(v_); }
  int64_t AsInt() const { return std::get<int64_t>(v_); }
  double AsNumber() const { return IsInt() ? static_cast<double>(AsInt()) : std::get<double>(v_); }
  const std::string& AsString() const { return std::get<std::string>(v_); }
  Time AsTime() const { return std::get<Time>(v_); }
  const List& AsList() const { return std::get<List>(v_); }
  const Object& AsObject() const { return *std::get<ObjectPtr>(v_); }

  // JMESPath truth: false, null, and empty texts, lists and objects are false.
  bool Truthy() const;
  // Type name for error texts ("null", "boolean", "number", "string", ...).
  std::string TypeName() const;
  // A compact readable form for messages and tests.
  std::string Debug() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Time, List, ObjectPtr> v_;
};

// Structural equality. Numbers compare by value across integer and double
// only when `numeric` is set (JMESPath comparisons); otherwise an integer
// never equals a double (deep equality of typed values).
bool Equal(const Value& a, const Value& b, bool numeric = false);

class Object {
 public:
  virtual ~Object() = default;
  // The member named key; nullopt when there is none.
  virtual std::optional<Value> Get(std::string_view key) const = 0;
  virtual std::vector<std::string> Keys() const = 0;
  // Whether absent members count as members (maps: yes; records: no).
  virtual bool IsRecord() const { return false; }
  std::vector<Value> Values() const;
};

// A plain object over key/value pairs (JSON literals).
class MapObject final : public Object {
 public:
  explicit MapObject(std::vector<std::pair<std::string, Value>> entries) : entries_(std::move(entries)) {}
  std::optional<Value> Get(std::string_view key) const override;
  std::vector<std::string> Keys() const override;

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

// The value of a JSON document: unsigned integers read as numbers (double),
// objects keep their member order.
Value FromJSON(const nlohmann::json& j);

}  // namespace kez::internal::jmespath
