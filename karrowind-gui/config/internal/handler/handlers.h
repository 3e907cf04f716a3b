// The handlers of the configuration routes: read and write a block
// ("/api/config"), validate one ("/api/config/validate"), remove the whole
// configuration ("/api/config/clear") and name the installed suite
// ("/api/config/suiteInfo"). Each holds only its collaborators; requests
// may run concurrently (the file set's lock orders file access).
#pragma once

#include <memory>
#include <string>

#include "base/httpserver/http_types.h"
#include "karrowind-gui/config/file/file_set.h"
#include "karrowind-gui/config/internal/block/provider.h"
#include "karrowind-gui/utils/suite_info.h"

namespace karrowind::config::handler {

using base::httpserver::Request;
using base::httpserver::Response;

// The first value of a query parameter, percent-decoded; empty when absent.
std::string QueryValue(const Request& r, const std::string& name);

struct Config {
  std::shared_ptr<const block::Provider> BlockProvider;
  std::shared_ptr<const file::Creator> FileCreator;
  Response operator()(const Request& r) const;
};

struct Clear {
  std::shared_ptr<const file::Creator> FileCreator;
  Response operator()(const Request& r) const;
};

struct Validate {
  std::shared_ptr<const block::Provider> BlockProvider;
  Response operator()(const Request& r) const;
};

struct SuiteInfo {
  std::shared_ptr<const utils::DirectoryReader> DirectoryReader;
  Response operator()(const Request& r) const;
};

}  // namespace karrowind::config::handler
