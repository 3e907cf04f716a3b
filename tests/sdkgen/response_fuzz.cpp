// libFuzzer target: response decoding over the test models. Arbitrary bytes
// are read as a REST-JSON and a JSON-RPC response body, as an error envelope
// and as REST response headers; every outcome must be a value or an error.
// Built by fuzz builds (-DVYT_FUZZ=ON with clang 16, see the README).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/rest/rest.h"
#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/service/testrpc/testrpc.h"
#include "kez-sdk/service/testsvc/testsvc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  namespace ju = kez::protocol::jsonutil;

  testsvc::PutThingOutput out;
  if (ju::UnmarshalJSON(out, body)) (void)out.String();
  testsvc::ListThingsOutput list;
  (void)ju::UnmarshalJSONCaseInsensitive(list, body);
  testrpc::DescribeParametersOutput rpc;
  if (ju::UnmarshalJSON(rpc, body)) (void)kez::protocol::shape::CopyOf(rpc);
  testsvc::ResourceNotFoundException exc;
  (void)ju::UnmarshalJSONCaseInsensitive(exc, body);
  (void)ju::UnmarshalJSONError(body, "__type", "message");

  kez::transport::HTTPResponse resp;
  size_t cut = body.find('\n');
  resp.Headers.Add("X-Vup-Size", body.substr(0, cut));
  resp.Headers.Add("ETag", body);
  resp.Headers.Add("x-vup-meta-" + body.substr(0, std::min<size_t>(cut, 16)), body);
  testsvc::PutThingOutput headers;
  (void)kez::protocol::rest::UnmarshalResponse(resp, headers, size % 2 == 0);
  return 0;
}
