// What the parameter extension needs of the Tavv (systems-management) client:
// one synchronous GetParameter call. The SDK's client implements it; tests use
// a fake. Implementations must allow calls from several threads at once.
#pragma once

#include <optional>
#include <string>

#include "base/result/result.h"

namespace vytrig::vytContextExtensions {

struct GetParameterInput {
  std::optional<std::string> Name;
  std::optional<bool> WithDecryption;
};

struct Parameter {
  std::optional<std::string> Name;
  std::optional<std::string> Type;
  std::optional<std::string> Value;
};

struct GetParameterOutput {
  std::optional<vytContextExtensions::Parameter> Parameter;
};

class TavvAPI {
 public:
  virtual ~TavvAPI() = default;
  virtual base::Result<GetParameterOutput> GetParameter(const GetParameterInput& input) = 0;
};

}  // namespace vytrig::vytContextExtensions
