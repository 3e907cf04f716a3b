// The runner's vocabulary of metric dimensions: each name with its value
// kind. Constants; safe from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "vytrig/metrics/types/metrics.h"

namespace vytrig::metrics {

// bool
inline const Dimension IS_FEATURE_REQUIRED_DIMENSION_NAME = Dim("isRequired", Kind::Bool);
inline const Dimension IS_FEATURE_SUPPORTED_DIMENSION_NAME = Dim("isSupported", Kind::Bool);
inline const Dimension IS_HARD_TIMEOUT_DIMENSION_NAME = Dim("isHardTimeout", Kind::Bool);
inline const Dimension IS_SUCCESS_DIMENSION_NAME = Dim("isSuccess", Kind::Bool);
inline const Dimension IS_SUITE_DIMENSION_NAME = Dim("isSuite", Kind::Bool);
inline const Dimension IS_SUITE_SUPPORTED = Dim("isSuiteSupported", Kind::Bool);
inline const Dimension IS_SUITE_UPDATED = Dim("isSuiteUpdated", Kind::Bool);
inline const Dimension IS_TESTCASE_DIMENSION_NAME = Dim("isTestcase", Kind::Bool);
inline const Dimension IS_TIMEOUT_DIMENSION_NAME = Dim("isTimeout", Kind::Bool);
inline const Dimension IS_VALIDATION_SUITE_DIMENSION_NAME = Dim("isValidationSuite", Kind::Bool);
inline const Dimension USER_WILL_UPDATE = Dim("userWillUpdate", Kind::Bool);
// int
inline const Dimension DEVICE_POOL_SIZE_DIMENSION_NAME = Dim("devicePoolSize", Kind::Int);
inline const Dimension HOST_NUM_CPUS_DIMENSION_NAME = Dim("num_cpus", Kind::Int);
// int64
inline const Dimension LAST_UPDATE_TIMESTAMP_UNIX_MILLISECOND_DIMENSION_NAME =
    Dim("lastUpdatedTimestampUnixMillisecond", Kind::Int64);
// float64
inline const Dimension HARD_TIMEOUT_DIMENSION_NAME = Dim("hardTimeout", Kind::Float64);
inline const Dimension TIMEOUT_DIMENSION_NAME = Dim("timeout", Kind::Float64);
inline const Dimension TIMEOUT_MULTIPLIER_VALUE = Dim("timeoutMultiplier", Kind::Float64);
// string
inline const Dimension DUT_OS_DIMENSION_NAME = Dim("dut_os", Kind::String);
inline const Dimension ERROR_DIMENSION_NAME = Dim("error", Kind::String);
inline const Dimension EXECUTION_EXTRA_INFO_DIMENSION_NAME = Dim("executionExtraInfo", Kind::String);
inline const Dimension EXECUTION_ID_DIMENSION_NAME = Dim("execution_id", Kind::String);
inline const Dimension EXECUTION_STATUS = Dim("suiteExecutionStatus", Kind::String);
inline const Dimension FEATURE_NAME_DIMENSION_NAME = Dim("featureName", Kind::String);
inline const Dimension FEATURE_VALUE_DIMENSION_NAME = Dim("featureValue", Kind::String);
inline const Dimension GROUP_ID_DIMENSION_NAME = Dim("groupId", Kind::String);
inline const Dimension HOST_ARCH_DIMENSION_NAME = Dim("host_arch", Kind::String);
inline const Dimension HOST_OS_DIMENSION_NAME = Dim("host_os", Kind::String);
inline const Dimension VYT_VERSION_DIMENSION_NAME = Dim("vyt_version", Kind::String);
inline const Dimension INSTALLED_SUITE_NAME_DIMENSION_NAME = Dim("installed_suite_name", Kind::String);
inline const Dimension INSTALLED_SUITE_VERSION_DIMENSION_NAME = Dim("installed_suite_version", Kind::String);
inline const Dimension LATEST_VYT_VERSION_DIMENSION_NAME = Dim("latest_vyt_version", Kind::String);
inline const Dimension PRODUCT_NAME_DIMENSION_NAME = Dim("productName", Kind::String);
inline const Dimension PRODUCT_VERSION_DIMENSION_NAME = Dim("productVersion", Kind::String);
inline const Dimension SDK_CONFIG_NAME_DIMENSION = Dim("sdkConfigurationName", Kind::String);
inline const Dimension SDK_CONFIG_VERSION_DIMENSION = Dim("sdkConfigurationVersion", Kind::String);
inline const Dimension SUITE_ID_DIMENSION_NAME = Dim("suiteId", Kind::String);
inline const Dimension SUITE_LATEST_VERSION_DIMENSION_NAME = Dim("suiteLatestVersion", Kind::String);
inline const Dimension SUITE_VERSION_DIMENSION_NAME = Dim("suiteVersion", Kind::String);
inline const Dimension TESTCASE_ID_DIMENSION_NAME = Dim("testCaseId", Kind::String);
inline const Dimension TESTCASE_NAME_DIMENSION_NAME = Dim("testCaseName", Kind::String);
inline const Dimension TESTSUITE_CHECKSUM_DIMENSION_NAME = Dim("testsuite_checksum", Kind::String);
inline const Dimension TESTSUITE_FILELIST_CHECKSUM_DIMENSION_NAME = Dim("testsuite_filelist_checksum", Kind::String);
inline const Dimension UI_BACKEND_EXECUTION_DIMENSION_NAME = Dim("ui_backend_execution_id", Kind::String);
inline const Dimension UI_FRONTEND_EXECUTION_DIMENSION_NAME = Dim("ui_frontend_execution_id", Kind::String);

// The kind of a dimension of the vocabulary, by name.
std::optional<Kind> KindOfDimension(std::string_view name);

}  // namespace vytrig::metrics
