#include "vytrig/common/httprest/handler.h"

#include <openssl/crypto.h>

#include <exception>

#include "base/jsonio/json_writer.h"
#include "vytrig/common/httprest/body_scan.h"
#include "vytrig/common/httprest/stack_trace.h"

namespace vytrig::common::httprest {
namespace {

// Bodies past this size must carry the right secret before they are decoded.
constexpr std::size_t kEarlySecretCheckBytes = 64 * 1024;

}  // namespace

bool SecretsEqual(const std::string& a, const std::string& b) {
  // The length of the secret is no secret (a UUID text); the bytes are.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

base::Status HttpHandlerBase::Authenticate(HttpSessionBase&, HttpRequestBase& request) {
  if (options_.Secret.empty()) return {};
  if (!SecretsEqual(request.Secret, options_.Secret)) return base::Fail("wrong secret provided by test case");
  return {};
}

logger::LoggerPtr HttpHandlerBase::GetLogger() const {
  return options_.Logger ? options_.Logger : logger::Default();
}

base::httpserver::Response HttpHandlerBase::ServeHTTP(const base::httpserver::Request& raw) {
  std::unique_ptr<HttpSessionBase> state;
  std::unique_ptr<HttpResponseBase> record;
  std::optional<base::Error> err;
  std::vector<std::string> stack;
  int status = 0;

  // Steps 1-6; every failure leaves the error and the pipeline's status.
  auto run = [&] {
    state = options_.BlankSession ? options_.BlankSession() : std::make_unique<HttpSessionBase>();
    state->RawHttpRequest = &raw;
    // The server has read the whole body before calling; a failed read never
    // reaches a handler. One pass over the text refuses deep nesting and a
    // wrong secret before any tree is built.
    BodyScan scan = ScanBody(raw.body);
    if (scan.TooDeep) {
      err = base::Error("malformed request body (the JSON is nested deeper than " + std::to_string(kMaxBodyDepth) +
                        " levels)");
      status = 400;
      return;
    }
    // A large body with the wrong secret is refused before it is decoded;
    // a small one is decoded first, so that its decoding errors come first.
    if (raw.body.size() > kEarlySecretCheckBytes && scan.SecretDecidable && !options_.Secret.empty() &&
        !SecretsEqual(scan.Secret.value_or(""), options_.Secret)) {
      err = base::Error("wrong secret provided by test case");
      status = 401;
      return;
    }
    auto doc = ParseObject(raw.body);
    std::unique_ptr<HttpRequestBase> request =
        options_.BlankRequest ? options_.BlankRequest() : std::make_unique<HttpRequestBase>();
    base::Status decoded = doc ? base::Status{} : base::Status(std::unexpected(doc.error()));
    if (decoded) {
      FieldReader in(*doc);
      request->Decode(in);
      decoded = in.Result();
    }
    if (!decoded) {
      err = base::Error("malformed request body (" + decoded.error().What() + ")");
      status = 400;
      return;
    }
    if (auto a = Authenticate(*state, *request); !a) {
      err = a.error();
      status = 401;
      return;
    }
    if (auto v = Validate(*state, *request); !v) {
      err = v.error();
      status = 400;
      return;
    }
    ProcessResult result = Process(*state, *request);
    record = std::move(result.Response);
    if (result.Error) {
      err = std::move(result.Error);
      status = 500;
      return;
    }
    status = state->ResponseStatusCode;
  };

  std::optional<std::string> crash;
  try {
    run();
  } catch (const std::exception& e) {
    crash = e.what();
  } catch (...) {
    crash = "unknown failure";
  }
  if (crash) {
    // The stack of this thread at the barrier: the frames of the failure
    // itself are gone once the exception has unwound to here.
    std::vector<std::string> trace = CurrentStackTrace();
    status = 500;
    record.reset();
    GetLogger()->Error("encountered error while processing request - returning a 500",
                       {logger::F("error", *crash), logger::F("stackTrace", trace)});
    if (options_.ExposeInternals) {
      err = base::Error(*crash);
      stack = std::move(trace);
    } else {
      err = base::Error("internal error while processing request");
    }
  }

  if (!record) record = std::make_unique<HttpResponseBase>();
  if (err && !record->ErrorMessage) record->ErrorMessage = err->What();
  record->StackTrace = std::move(stack);
  if (status == 0) status = err ? 500 : 200;

  base::httpserver::Response out;
  if (options_.CORSEnabled) {
    out.headers.emplace_back("Access-Control-Allow-Origin", "*");
    out.headers.emplace_back("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE");
    out.headers.emplace_back("Access-Control-Allow-Headers", "Origin, X-Requested-With, Content-Type, Accept");
  }
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  base::Status encoded;
  try {
    encoded = record->Encode(body);
  } catch (const std::exception& e) {
    encoded = base::Fail(e.what());
  }
  if (!encoded) {
    out.status = 500;
    return out;
  }
  out.status = status;
  out.body = base::jsonio::Compact(body);
  return out;
}

}  // namespace vytrig::common::httprest
