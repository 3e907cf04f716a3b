// The outermost handler of a thread's panic: logs it (the stack trace in a
// development build), marks the execution record "panicked" and either ends
// the process with exit code 1 or hands the panic back to the caller.
#pragma once

#include <exception>
#include <optional>

#include "base/panic/panic.h"
#include "vytrig/execution/execution.h"

namespace vytrig::execution {

// Call from a catch block. With out set, stores the panic there and
// returns; otherwise exits the process with code 1.
void RecoverPanic(Execution* exec, std::exception_ptr e, std::optional<base::Panic>* out = nullptr);

// The (short, long) message pair of a panic's value.
std::pair<std::string, std::string> PanicMessages(const base::Panic& p);

}  // namespace vytrig::execution
