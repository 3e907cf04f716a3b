#include "KarrowindLibs/kezutils/signed_http.h"

namespace kezutils {

base::Result<kez::signer::v4::HttpRequest> NewRequestView(const std::string& method, const std::string& url) {
  auto [parsed, err] = kez::transport::ParseURL(url);
  if (err) return base::Fail(err->What());
  if (parsed.Scheme.empty() || parsed.Host.empty()) return base::Fail("parse \"" + url + "\": not an absolute URL");
  kez::signer::v4::HttpRequest view;
  view.method = method;
  view.url.scheme = parsed.Scheme;
  view.url.host = parsed.Host;
  view.url.path = parsed.Path;
  view.url.raw_query = parsed.RawQuery;
  return view;
}

kez::transport::HTTPRequest ToTransportRequest(const kez::signer::v4::HttpRequest& view, std::string body) {
  kez::transport::HTTPRequest out;
  out.Method = view.method;
  out.Url.Scheme = view.url.scheme;
  out.Url.Host = view.url.host;
  out.Url.Path = view.url.path;
  out.Url.RawQuery = view.url.raw_query;
  out.Host = view.host;
  for (const auto& [name, values] : view.header) {
    for (const auto& v : values) out.Headers.Add(name, v);
  }
  if (!body.empty()) {
    out.ContentLength = static_cast<int64_t>(body.size());
    out.Body = std::make_shared<kez::platform::BytesReader>(std::move(body));
  }
  return out;
}

base::Result<std::string> ReadAndClose(const kez::transport::HTTPResponse& response) {
  if (!response.Body) return std::string();
  auto [text, err] = kez::platform::ReadAll(*response.Body);
  if (auto* closer = kez::platform::AsCloser(response.Body.get())) (void)closer->Close();
  if (err) return base::Fail(err->What());
  return text;
}

}  // namespace kezutils
