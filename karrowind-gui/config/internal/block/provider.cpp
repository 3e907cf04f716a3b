#include "karrowind-gui/config/internal/block/provider.h"

#include "karrowind-gui/config/internal/block/vyt/vyt_blocks.h"
#include "karrowind-gui/config/internal/block/zlk/zlk_blocks.h"

namespace karrowind::config::block {

namespace {

base::Error unknownBlock(const std::string& ns, const std::string& id) {
  return base::Error("unknown " + ns + " configuration block '" + id + "'");
}

base::Result<std::unique_ptr<Block>> zlkBlockFromId(const std::string& id) {
  if (id == "ota") return std::make_unique<zlk::OtaBlock>();
  if (id == "Repo") return std::make_unique<zlk::RepoBlock>();
  if (id == "devices") return std::make_unique<zlk::DevicesBlock>();
  if (id == "pkcsEcho") return std::make_unique<zlk::PkcsEchoBlock>();
  return base::Fail(unknownBlock("Zlk", id));
}

base::Result<std::unique_ptr<Block>> vytBlockFromId(const std::string& id) {
  if (id == "Kez") return std::make_unique<vyt::KezBlock>();
  if (id == "Args") return std::make_unique<vyt::ArgsBlock>();
  return base::Fail(unknownBlock("Vyt", id));
}

}  // namespace

base::Result<std::unique_ptr<Block>> DefaultProvider::FromId(const std::string& ns, const std::string& id) const {
  if (ns == "Zlk") return zlkBlockFromId(id);
  if (ns == "Vyt") return vytBlockFromId(id);
  return base::Fail("unknown configuration block namespace '" + ns + "'");
}

}  // namespace karrowind::config::block
