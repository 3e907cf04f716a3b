// The texts a schema check writes for each kind of violation. Each text is a
// fmt pattern with named arguments (listed beside the member); any text may be
// replaced on its own. Plain values; the package's active table is built once
// and only read afterwards, so it may be used from any thread.
#pragma once

#include <string>

namespace vytrig::jsonValidation {

struct Messages {
  std::string InvalidType = "Invalid type. Expected: {expected}, given: {given}";
  std::string Required = "{property} is required";
  std::string AdditionalPropertyNotAllowed = "Additional property {property} is not allowed";
  std::string Enum = "{field} must be one of the following: {allowed}";
  std::string StringGte = "String length must be greater than or equal to {min}";
  std::string StringLte = "String length must be less than or equal to {max}";
  std::string DoesNotMatchPattern = "Does not match pattern '{pattern}'";
  std::string DoesNotMatchFormat = "Does not match format '{format}'";
  std::string ArrayMinItems = "Array must have at least {min} items";
  std::string ArrayMaxItems = "Array must have at most {max} items";
  std::string ArrayNoAdditionalItems = "No additional items allowed on array";
  std::string Unique = "array items[{first},{second}] must be unique";
  std::string ArrayMinProperties = "Must have at least {min} properties";
  std::string ArrayMaxProperties = "Must have at most {max} properties";
  std::string NumberGte = "Must be greater than or equal to {min}";
  std::string NumberGt = "Must be greater than {min}";
  std::string NumberLte = "Must be less than or equal to {max}";
  std::string NumberLt = "Must be less than {max}";
  std::string MultipleOf = "Must be a multiple of {multiple}";
  std::string NumberAllOf = "Must validate all the schemas (allOf)";
  std::string NumberAnyOf = "Must validate at least one schema (anyOf)";
  std::string NumberOneOf = "Must validate one and only one schema (oneOf)";
  std::string NumberNot = "Must not validate the schema (not)";
  std::string MissingDependency = "Has a dependency on {dependency}";
};

// The table the definition-file checks use: the standard texts, except that a
// value matching none or several alternatives of a "oneOf" reads "Does not
// match a valid configuration format".
const Messages& CustomSchemaErrorMessagesLocale();

}  // namespace vytrig::jsonValidation
