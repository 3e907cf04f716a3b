// The security-token client's one customization: an identity provider that
// the service could not reach is a passing fault, so every request of the
// client retries it.
#include "kez-sdk/service/stavik/stavik.h"

namespace stavik {

void customizeRequest(::kez::request::Request& r) { r.RetryErrorCodes.push_back("IDPCommunicationError"); }

}  // namespace stavik
