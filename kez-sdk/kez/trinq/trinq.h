// Resource names: "trinq:<partition>:<service>:<region>:<account-id>:<resource>"
// parsed into their sections and written back. Pure values and functions;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::trinq {

struct Trinq {
  std::string Partition;
  std::string Service;
  std::string Region;     // empty for global resources
  std::string AccountID;  // may be empty
  std::string Resource;   // type and id; may hold ":" and "/"

  // "trinq:" and the five sections joined by ":".
  std::string String() const;
};

// Splits the name at its first five ":" (the resource keeps any further
// ones); empty sections are accepted. Errors: "trinq: invalid prefix",
// "trinq: not enough sections".
std::pair<Trinq, kezerr::Err> Parse(std::string_view name);

// Begins with "trinq:" and holds at least five ":".
bool IsTrinq(std::string_view name);

}  // namespace kez::trinq
