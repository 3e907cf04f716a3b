// What the device-configuration state checks a pool with: its feature
// map, the rules a declared feature value must pass, the tests of the
// secure-element files and the per-family checks (Zlk and Qavn). Problems
// are published one Log event each on the run's bus; the checks answer
// whether everything was valid. Stateless; they change the pool record only
// where stated, without a lock (the state machine runs them on one thread).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "vytrig/device/types/types.h"
#include "vytrig/transitions/workflow/context.h"
#include "vytrig/transitions/workflow/events.h"

namespace vytrig::state {

// Where the edge runtime's documentation says how to declare a device and
// its machine-learning settings; shown in the Qavn messages.
inline constexpr const char* kThornmossDeviceConfigurationLink =
    "https://docs.vytrig.invalid/thornmoss/device-configuration";
inline constexpr const char* kThornmossMachineLearningLink =
    "https://docs.vytrig.invalid/thornmoss/device-configuration#machine-learning";

// Feature name -> the pool's record of it; of two entries of one name the
// later one wins. Points into the pool's feature list.
using FeatureMap = std::map<std::string, device::types::DevicePoolFeature*>;
FeatureMap makeFeatureMap(device::types::DevicePool& pool);

// The Unicode lower-case mapping of every character of a UTF-8 text; bytes
// that are not UTF-8 stay as they are.
std::string ToLower(std::string_view text);

// Feature-value rules: each looks only at the feature's value, lower-cased.
bool validateFeatureValuesOfYesOrNo(const device::types::DevicePoolFeature& f);
bool validateFeatureValuesOfEcOrRSAorBoth(const device::types::DevicePoolFeature& f);
bool validateSecureElementValuesOfImportOrOnboardOrNo(const device::types::DevicePoolFeature& f);
// "yes" or "no" over SSH; only "no" for a container device under test.
bool validateFeatureValuesOfYesOrNoDockerNo(const device::types::DevicePoolFeature& f,
                                            const std::string& protocolType);
// "both", "container" or "process" over SSH; only "process" for a container.
bool validateMlFennixContainerizationModeValues(const device::types::DevicePoolFeature& f,
                                                const std::string& protocolType);
// A value naming one or more frameworks, or exactly "no".
bool validateMLFrameworkValues(const device::types::DevicePoolFeature& f);

// Whether the path names an existing entry that is not a folder; anything
// that cannot be examined counts as no.
bool isFileAndNotDir(const std::string& path);
// The key file's text without blanks and line breaks must be 134 to 642
// bytes long; its content is not examined further.
base::Status isSizeCorrectForRawECDSA256PublicKeyAsciiHex(const std::string& path);
// The file must hold a begin or an end marker of a PEM certificate.
base::Status isDeviceCertValid(const std::string& path);
// The text without " ", then without "\r\n" pairs, then without "\n".
std::string removeRedundentChars(std::string text);

// The checks of each suite family; the answer is the verdict.
bool validateZlkFeatures(const FeatureMap& features, const device::types::DevicePool& pool,
                         workflow::EventBus& bus);
// May empty the pool's "hsm" record, after which the context's "pool" is
// stored again.
bool validateQavnFeatures(const FeatureMap& features, const std::shared_ptr<device::types::DevicePool>& pool,
                          workflow::Context& ctx, workflow::EventBus& bus);
bool validateMachineLearningValues(const device::types::MachineLearning& ml, const FeatureMap& features,
                                   workflow::EventBus& bus);
std::string invalidQavnFeatureMessage(const std::string& protocolType, const device::types::DevicePoolFeature& f);
// mode is null when the pool declares no containerization mode.
std::string invalidQavnMlFennixContainerizationMode(const std::string& protocolType,
                                                    const device::types::DevicePoolFeature* mode);

}  // namespace vytrig::state
