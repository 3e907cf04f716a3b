// Finds a configuration block by namespace and id ("Zlk": "devices",
// "ota", "pkcsEcho", "Repo"; "Vyt": "Kez", "Args"), matched exactly. Each
// call makes a new block with an empty form. Stateless; any thread.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "karrowind-gui/config/internal/block/internal/block.h"

namespace karrowind::config::block {

class Provider {
 public:
  virtual ~Provider() = default;
  virtual base::Result<std::unique_ptr<Block>> FromId(const std::string& ns, const std::string& id) const = 0;
};

class DefaultProvider : public Provider {
 public:
  base::Result<std::unique_ptr<Block>> FromId(const std::string& ns, const std::string& id) const override;
};

}  // namespace karrowind::config::block
