#include "kez-sdk/private/protocol/shape/error_frame.h"

namespace kez::protocol::shape {

request::NamedHandler NewUnmarshalErrorHandler(ErrorUnmarshaler u) {
  return {"kezsdk.protocol.UnmarshalError", [u = std::move(u)](request::Request& r) {
            if (!r.HTTPResponse) return;
            ResponseMetadata meta;
            meta.StatusCode = r.HTTPResponse->StatusCode;
            meta.RequestID = r.RequestID;
            auto [svcErr, failure] = u(*r.HTTPResponse, meta);
            if (failure) {
              r.Error = kezerr::NewRequestFailure(
                  kezerr::New("SerializationError", "failed to unmarshal response error", failure),
                  r.HTTPResponse->StatusCode, r.RequestID);
            } else {
              r.Error = svcErr;
            }
            if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
          }};
}

const request::NamedHandler& UnmarshalDiscardBodyHandler() {
  static const request::NamedHandler h{"kezsdk.shared.UnmarshalDiscardBody", [](request::Request& r) {
                                         if (!r.HTTPResponse || !r.HTTPResponse->Body) return;
                                         platform::ReadAll(*r.HTTPResponse->Body);
                                         if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
                                       }};
  return h;
}

}  // namespace kez::protocol::shape
