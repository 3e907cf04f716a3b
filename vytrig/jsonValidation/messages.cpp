#include "vytrig/jsonValidation/messages.h"

namespace vytrig::jsonValidation {

const Messages& CustomSchemaErrorMessagesLocale() {
  static const Messages table = [] {
    Messages m;
    m.NumberOneOf = "Does not match a valid configuration format";
    return m;
  }();
  return table;
}

}  // namespace vytrig::jsonValidation
