// Settings the update-service tests put in place for their lifetime: the
// build settings of a 4.9.0 release whose update service is a stand-in, and
// cloud credentials in the environment as "auth": "environment" reads them.
// For tests; the build settings and the environment are process-wide.
#pragma once

#include <stdlib.h>

#include <string>

#include "base/testing/scoped_env.h"
#include "tests/support/servicestandins/signature_check.h"
#include "vytrig/buildConfigurations/build_configurations.h"

namespace vytrig::testing {

inline const tests::support::servicestandins::SigningKeys kKeys{"AKIDTEST", "test-secret", "us-east-1",
                                                                "qorin-vytrig"};

class ScopedBuild {
 public:
  explicit ScopedBuild(const std::string& updateService) : saved_(buildconfigurations::Config()) {
    auto c = buildconfigurations::MakeConfig("release", "4.9.0");
    c.CloudBasedTestSuitesApiUri = updateService;
    buildconfigurations::SetConfigForTesting(c);
  }
  ~ScopedBuild() { buildconfigurations::SetConfigForTesting(saved_); }

 private:
  buildconfigurations::CompileTimeConfig saved_;
};

class ScopedKeys {
 public:
  ScopedKeys() {
    setenv("KEZ_ACCESS_KEY_ID", kKeys.AccessKeyId.c_str(), 1);
    setenv("KEZ_SECRET_ACCESS_KEY", kKeys.SecretAccessKey.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY",
                                           "KEZ_SECRET_KEY", "KEZ_SESSION_TOKEN"};
  base::testing::ScopedEnv env_{kNames};
};

}  // namespace vytrig::testing
