#include "vytrig/validationnotifier/validation_notifier.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "base/fileio/read_file.h"
#include "base/jsonio/json_parse.h"
#include "base/jsonio/json_writer.h"

namespace vytrig::validationnotifier {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Only non-empty texts carry a message; values of other kinds carry none.
bool IsEmptySet(const Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  if (!v.is_object()) return true;
  for (const auto& [_, member] : v.items()) {
    if (!IsEmptySet(member)) return false;
  }
  return true;
}

// Both are objects. A later non-empty message replaces an earlier one; nested
// sets are united; a text already there is not replaced by a set.
void MergeInto(Json& into, const Json& set) {
  for (const auto& [key, value] : set.items()) {
    if (value.is_string()) {
      if (!value.get_ref<const std::string&>().empty()) into[key] = value;
    } else if (value.is_object()) {
      if (auto it = into.find(key); it != into.end()) {
        if (it->is_object()) MergeInto(*it, value);
      } else if (!IsEmptySet(value)) {
        Json fresh = Json::object();
        MergeInto(fresh, value);
        into[key] = std::move(fresh);
      }
    }
  }
}

base::jsonio::WriteOptions RenderingOptions() {
  base::jsonio::WriteOptions o;
  o.Indent = "\t";
  o.SortKeys = true;
  return o;
}
const base::jsonio::WriteOptions kRendering = RenderingOptions();

class validationNotifier : public ValidationNotifier {
 public:
  base::Status AddValidationResult(testrun::Testrun& run) override {
    std::lock_guard lock(lock_);
    if (run.FailedToRunError) {
      const auto& tc = *run.TestCaseRecord;
      merge(Json{{fmt::format("Failed to run test case {} in test group {}", tc.Id, tc.GroupId),
                  run.FailedToRunError->What()}});
      return {};
    }
    const std::string file = (fs::path(run.TestArtifactsPath()) / kValidationResultFile).string();
    auto unableToGet = [&file](const std::string& cause) {
      return base::Fail(fmt::format("unable to get validation result from file {}: {}", file, cause));
    };
    std::error_code ec;
    if (auto st = fs::status(file, ec); ec || !fs::exists(st)) {
      return unableToGet(fmt::format("validation result file does not exist: {}", ec.message()));
    }
    auto bytes = base::fileio::ReadFile(file);
    if (!bytes) return unableToGet(fmt::format("unable to read validation result file: {}", bytes.error().What()));
    auto doc = base::jsonio::Parse(*bytes);
    if (!doc) return base::Fail(fmt::format("unable to unmarshal validation result bytes: {}", doc.error().What()));
    const Json set = doc->is_object() ? std::move(*doc) : Json::object();
    if (!IsEmptySet(set)) run.SetReport({testrun::ExecutionResult::Failed});
    merge(set);
    if (!fs::remove(file, ec) || ec) {
      std::string reason = ec ? ec.message() : "the file is gone";
      return base::Fail(fmt::format("unable to remove intermediate validation result file {}: {}", file, reason));
    }
    return {};
  }

  base::Result<std::string> GetAggregatedValidationResult() override {
    std::lock_guard lock(lock_);
    const std::string head = "unable to marshal aggregate validation result: ";
    if (!validationErrors_) {
      return base::Fail(head +
                        "problem generating validation errors summary, validation errors not in expected format");
    }
    std::string text;
    for (const auto& [key, value] : validationErrors_->items()) {
      std::string rendered = value.is_string() ? value.get<std::string>() : base::jsonio::Write(value, kRendering);
      text += fmt::format("\"{}\": {}\n\n", key, rendered);
    }
    return text;
  }

 private:
  void merge(const Json& set) {
    if (!validationErrors_ && set.is_object()) validationErrors_ = Json::object();
    if (validationErrors_ && set.is_object()) MergeInto(*validationErrors_, set);
  }

  std::optional<Json> validationErrors_;  // absent until something is merged
  std::mutex lock_;
};

}  // namespace

ValidationNotifierPtr NewValidationNotifier() { return std::make_shared<validationNotifier>(); }

}  // namespace vytrig::validationnotifier
