#include "vytrig/updater/config_migration.h"

#include <algorithm>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/jsonio/json_writer.h"

namespace vytrig::updater {
namespace {

using nlohmann::json;

constexpr char kCastFailed[] = "failed to cast data type";
constexpr char kInconsistent[] = "document structure is not consistent";

bool IsNameValueList(const json& v) { return CheckIfArrConsistsOfMapsWithProvidedKeys(v, {"name", "value"}); }
bool IsIdList(const json& v) { return CheckIfArrConsistsOfMapsWithProvidedKeys(v, {"id"}); }

// The element's "name", null when it has none.
const json& NameOf(const json& element) {
  static const json none;
  auto it = element.find("name");
  return it == element.end() ? none : *it;
}

// Names match when they are of one kind with one value; two objects or two
// lists cannot be compared at all.
base::Result<bool> SameName(const json& a, const json& b) {
  if ((a.is_object() && b.is_object()) || (a.is_array() && b.is_array())) return base::Fail(kMergeFailed);
  bool aNumber = a.is_number(), bNumber = b.is_number();
  if (a.type() != b.type() && !(aNumber && bNumber)) return false;
  return a == b;
}

base::Status MergeNameValueList(const json& src, json& tmpl) {
  for (const auto& s : src) {
    if (!s.is_object()) return base::Fail(fmt::format(" Document structure has changed. {}", kMergeFailed));
  }
  std::vector<bool> matched(tmpl.size(), false);
  for (const auto& s : src) {
    for (size_t j = 0; j < tmpl.size(); ++j) {
      if (matched[j]) continue;
      auto same = SameName(NameOf(tmpl[j]), NameOf(s));
      if (!same) return base::Fail(same.error());
      if (!*same) continue;
      if (auto st = MigrateDataRecursively(&s, &tmpl[j]); !st) return st;
      matched[j] = true;
    }
  }
  return {};
}

base::Status MigrateList(const json& src, json& tmpl) {
  if (!tmpl.is_array()) return base::Fail(fmt::format("failed to migrate data to {}", PlainText(tmpl)));
  if (tmpl.empty()) return {};
  while (tmpl.size() < src.size()) {
    auto copy = CloneObjects(tmpl[0]);
    if (!copy) return base::Fail(copy.error());
    tmpl.push_back(std::move(*copy));
  }
  if (IsNameValueList(tmpl)) return MergeNameValueList(src, tmpl);
  for (size_t i = 0; i < src.size(); ++i) {
    if (auto st = MigrateDataRecursively(&src[i], &tmpl[i]); !st) return st;
  }
  return {};
}

base::Status MigrateObject(const json& src, json& tmpl) {
  if (!tmpl.is_object()) return base::Fail(kMergeFailed);
  for (auto it = src.begin(); it != src.end(); ++it) {
    auto target = tmpl.find(it.key());
    if (target == tmpl.end()) continue;
    if (it.key() == "auth") {
      // Credentials settings are taken whole: a key the template adds
      // could change how the user signs in.
      auto copy = CloneObjects(it.value());
      if (!copy) return base::Fail(copy.error());
      *target = std::move(*copy);
      continue;
    }
    if (auto st = MigrateDataRecursively(&it.value(), &*target); !st) return st;
  }
  return {};
}

// The "name" texts of a name/value list.
base::Result<std::set<std::string>> NameTexts(const json& list) {
  std::set<std::string> out;
  for (const auto& e : list) {
    const json& n = e.at("name");
    if (!n.is_string()) return base::Fail(kMergeFailed);
    out.insert(n.get<std::string>());
  }
  return out;
}

base::Status RemoveFromList(json& oldData, json& newData, const json& oldTemplate) {
  if (oldTemplate.empty()) return {};
  if (!oldData.is_array() || !newData.is_array()) return base::Fail(kCastFailed);
  if (IsNameValueList(oldTemplate)) {
    if (!IsNameValueList(oldData) || !IsNameValueList(newData)) return base::Fail(kInconsistent);
    if (auto st = SortArrOfMaps("name", oldData); !st) return st;
    if (auto st = SortArrOfMaps("name", newData); !st) return st;
    auto removed = NameTexts(oldTemplate);
    if (!removed) return base::Fail(removed.error());
    auto kept = NameTexts(oldData);
    if (!kept) return base::Fail(kept.error());
    for (const auto& n : *kept) removed->erase(n);
    for (size_t i = newData.size(); i-- > 0;) {
      if (removed->count(newData[i].at("name").get<std::string>())) newData = RemoveIndexFromSlice(newData, i);
    }
    return {};
  }
  if (IsIdList(oldTemplate)) {
    if (!IsIdList(oldData) || !IsIdList(newData)) return base::Fail(kInconsistent);
    if (auto st = SortArrOfMaps("id", oldData); !st) return st;
    if (auto st = SortArrOfMaps("id", newData); !st) return st;
  }
  if (oldData.size() != newData.size()) return base::Fail(kInconsistent);
  RemoveOptionalConfigFields remover;
  for (size_t i = 0; i < oldData.size(); ++i) {
    if (auto st = remover.RemoveOptionalFields(&oldData[i], &newData[i], &oldTemplate[0]); !st) return st;
  }
  return {};
}

base::Status RemoveFromObject(json& oldData, json& newData, const json& oldTemplate) {
  if (!oldData.is_object() || !newData.is_object()) return base::Fail(kCastFailed);
  RemoveOptionalConfigFields remover;
  for (auto it = oldTemplate.begin(); it != oldTemplate.end(); ++it) {
    auto old = oldData.find(it.key());
    if (old == oldData.end()) {
      newData.erase(it.key());
      continue;
    }
    if (old->is_null()) return base::Fail(kMergeFailed);
    if (!old->is_structured()) continue;
    auto now = newData.find(it.key());
    if (now == newData.end()) continue;
    if (auto st = remover.RemoveOptionalFields(&*old, &*now, &it.value()); !st) return st;
  }
  return {};
}

}  // namespace

base::Status MigrateDataRecursively(const json* srcData, json* templateData) {
  if (!srcData || !templateData) return {};
  switch (srcData->type()) {
    case json::value_t::array: return MigrateList(*srcData, *templateData);
    case json::value_t::object: return MigrateObject(*srcData, *templateData);
    case json::value_t::null:
    case json::value_t::discarded: return base::Fail(kMergeFailed);
    default: *templateData = *srcData; return {};
  }
}

base::Status RemoveOptionalConfigFields::RemoveOptionalFields(json* oldData, json* newData, const json* oldTemplate) {
  if (!oldData || !newData || !oldTemplate) return {};
  if (oldTemplate->is_array()) return RemoveFromList(*oldData, *newData, *oldTemplate);
  if (oldTemplate->is_object()) return RemoveFromObject(*oldData, *newData, *oldTemplate);
  return {};
}

base::Result<json> CloneObjects(const json& data) {
  if (!data.is_object()) return base::Fail(kMergeFailed);
  return json(data);  // nlohmann values own their children: a copy is deep
}

base::Status SortArrOfMaps(std::string_view sortingKeyInMap, json& dataArr) {
  if (!dataArr.is_array()) return base::Fail(kMergeFailed);
  const std::string key(sortingKeyInMap);
  for (const auto& e : dataArr) {
    if (!e.is_object()) return base::Fail(kMergeFailed);
    auto it = e.find(key);
    if (it == e.end() || !it->is_string()) return base::Fail(kMergeFailed);
  }
  std::sort(dataArr.begin(), dataArr.end(), [&](const json& a, const json& b) {
    return a.at(key).get_ref<const std::string&>() < b.at(key).get_ref<const std::string&>();
  });
  return {};
}

bool CheckIfArrConsistsOfMapsWithProvidedKeys(const json& arr, std::initializer_list<const char*> keys) {
  if (!arr.is_array() || arr.empty()) return false;
  return std::all_of(arr.begin(), arr.end(), [&](const json& e) {
    return e.is_object() && std::all_of(keys.begin(), keys.end(), [&](const char* k) { return e.contains(k); });
  });
}

json RemoveIndexFromSlice(json list, size_t index) {
  if (list.is_array() && index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return list;
}

std::string jsonSerializer(const json& data) {
  base::jsonio::WriteOptions o;
  o.Indent = "  ";
  o.EscapeHtml = false;
  o.SortKeys = true;
  o.TrailingNewline = true;
  return base::jsonio::Write(data, o);
}

std::string PlainText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  base::jsonio::WriteOptions o;
  o.EscapeHtml = false;
  return base::jsonio::Write(value, o);
}

}  // namespace vytrig::updater
