// The extension's TavvAPI over the SDK's systems-management client: one
// GetParameter request per lookup, its coded error passed on as the error
// text. As thread-safe as the client, which allows concurrent calls.
#pragma once

#include <memory>

#include "kez-sdk/service/tavv/tavviface/tavviface.h"
#include "vytrig/vytContextExtensions/tavv_api.h"

namespace vytrig::vytContextExtensions {

std::shared_ptr<TavvAPI> NewSdkTavvClient(std::shared_ptr<tavviface::TavvAPI> client);

}  // namespace vytrig::vytContextExtensions
