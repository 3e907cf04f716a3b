#include "karrowind-gui/config/register.h"

#include "karrowind-gui/config/internal/handler/handlers.h"

namespace karrowind::config {

void RegisterHandlers(utils::Router& router, const std::string& installFolder) {
  auto creator = std::make_shared<const file::PathCreator>(installFolder + "/configs");
  auto provider = std::make_shared<const block::DefaultProvider>();
  router.Handle("/api/config", handler::Config{provider, creator});
  router.Handle("/api/config/clear", handler::Clear{creator});
  router.Handle("/api/config/validate", handler::Validate{provider});
  router.Handle("/api/config/suiteInfo",
                handler::SuiteInfo{std::make_shared<const utils::DirectoryReader>(installFolder + "/tests")});
}

}  // namespace karrowind::config
