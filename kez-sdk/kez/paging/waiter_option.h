// The option type of waiters, for headers that only declare waiting calls.
#pragma once

#include <functional>

namespace kez::paging {

struct Waiter;
using WaiterOption = std::function<void(Waiter&)>;

}  // namespace kez::paging
