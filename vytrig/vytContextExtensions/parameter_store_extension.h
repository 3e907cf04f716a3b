// The run context's "Kez.Parameter" extension: a placeholder such as
// {{Kez.Parameter./team/password}} reads the Tavv parameter "/team/password",
// decrypted, on every lookup (nothing is cached). Thread-safe as the client.
#pragma once

#include <memory>

#include "vytrig/vytContext/context.h"
#include "vytrig/vytContextExtensions/tavv_api.h"

namespace vytrig::vytContextExtensions {

inline constexpr const char* kParameterStorePrefix = "Kez.Parameter";

std::shared_ptr<vytContext::ContextExtension> NewParameterStoreExtension(std::shared_ptr<TavvAPI> tavv);

}  // namespace vytrig::vytContextExtensions
