#include "vytrig/junitreporter/types/test_result.h"

namespace vytrig::junitreporter::types {

base::Result<TestResult> TestResultFromJson(const nlohmann::json& j) {
  base::jsonio::DecodeOptions o;
  o.Keys = base::jsonio::KeyMatch::Exact;
  o.Style = base::jsonio::MessageStyle::Quoted;
  o.Root = "testResult";
  base::jsonio::Decoder d(o);
  TestResult r;
  d.Value(j, r);
  if (auto st = d.Done(); !st) return base::Fail(st.error());
  return r;
}

}  // namespace vytrig::junitreporter::types
