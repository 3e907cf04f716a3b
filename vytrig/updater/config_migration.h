// The merge that carries a user's configuration file into the template of
// another test suite: the user's values survive, keys the new template adds
// appear with its values, and optional entries the user had removed from
// the old template stay removed. Values are generic JSON documents changed
// in place. Stateless; safe from any thread for distinct documents.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::updater {

// The error of every value the merge cannot handle (a null where a value's
// kind is examined, a name that cannot be compared, ...).
inline constexpr char kMergeFailed[] = "merging old config with new template failed";

// Merges the value at `srcData` into the value at `templateData`.
// Absent pointers leave everything as it is.
base::Status MigrateDataRecursively(const nlohmann::json* srcData, nlohmann::json* templateData);

class RemoveOptionalConfigFieldsInterface {
 public:
  virtual ~RemoveOptionalConfigFieldsInterface() = default;
  // Removes from `newData` what `oldTemplate` had and `oldData` lacks.
  virtual base::Status RemoveOptionalFields(nlohmann::json* oldData, nlohmann::json* newData,
                                            const nlohmann::json* oldTemplate) = 0;
};

class RemoveOptionalConfigFields : public RemoveOptionalConfigFieldsInterface {
 public:
  base::Status RemoveOptionalFields(nlohmann::json* oldData, nlohmann::json* newData,
                                    const nlohmann::json* oldTemplate) override;
};

// A deep copy of an object.
base::Result<nlohmann::json> CloneObjects(const nlohmann::json& data);

// Sorts the list by the text under `sortingKeyInMap` of each element, byte
// by byte; an element that is not an object with a text there fails it.
base::Status SortArrOfMaps(std::string_view sortingKeyInMap, nlohmann::json& dataArr);

// A list of at least one element, each an object holding every key.
bool CheckIfArrConsistsOfMapsWithProvidedKeys(const nlohmann::json& arr, std::initializer_list<const char*> keys);

// The list without the element at index.
nlohmann::json RemoveIndexFromSlice(nlohmann::json list, size_t index);

// The document as the regenerated files hold it: keys sorted, two blanks
// per level, "<", ">" and "&" as they are, one line break at the end.
std::string jsonSerializer(const nlohmann::json& data);

// A value in the plain-text form of the merge's messages: a text as it is,
// anything else as compact JSON.
std::string PlainText(const nlohmann::json& value);

}  // namespace vytrig::updater
