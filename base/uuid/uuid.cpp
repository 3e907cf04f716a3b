#include "base/uuid/uuid.h"

#include <uuid/uuid.h>

namespace base::uuid {
namespace {

std::string Text(const uuid_t u) {
  char buf[37];
  uuid_unparse_lower(u, buf);
  return buf;
}

}  // namespace

std::string NewV1() {
  uuid_t u;
  uuid_generate_time(u);
  return Text(u);
}

std::string NewV4() {
  uuid_t u;
  uuid_generate_random(u);
  return Text(u);
}

}  // namespace base::uuid
