#include "karrowind-gui/config/internal/block/internal/block.h"

namespace karrowind::config::block {

bool AllMessagesEmpty(const Json& errors) {
  if (errors.is_string()) return errors.get<std::string>().empty();
  if (errors.is_object() || errors.is_array()) {
    for (const auto& e : errors) {
      if (!AllMessagesEmpty(e)) return false;
    }
  }
  return true;
}

}  // namespace karrowind::config::block
