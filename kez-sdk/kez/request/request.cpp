#include "kez-sdk/kez/request/request.h"

#include "kez-sdk/kez/body.h"

namespace kez::request {

std::unique_ptr<Request> New(kez::Config cfg, client::metadata::ClientInfo info, const request::Handlers& handlers,
                             std::shared_ptr<request::Retryer> retryer, std::shared_ptr<request::Operation> op,
                             ShapePtr params, ShapePtr data) {
  std::unique_ptr<Request> r(new Request());
  auto http = std::make_shared<transport::HTTPRequest>();
  http->Method = op->HTTPMethod.empty() ? "POST" : op->HTTPMethod;
  auto [url, perr] = transport::ParseURL(info.Endpoint);
  if (perr) {
    url = transport::URL{};
    r->Error = kezerr::New("InvalidEndpointURL", "invalid endpoint uri", perr);
  }
  if (!op->HTTPPath.empty()) {
    std::string path = op->HTTPPath, query;
    if (auto q = path.find('?'); q != std::string::npos) {
      query = path.substr(q + 1);
      path.resize(q);
    }
    if (!url.Path.empty() && url.Path.back() == '/' && !path.empty() && path[0] == '/') path.erase(0, 1);
    url.Path += path;
    url.RawQuery = query;
  }
  http->Url = std::move(url);

  r->Config = std::move(cfg);
  r->ClientInfo = std::move(info);
  r->Handlers = handlers.Copy();
  r->Retryer = retryer ? std::move(retryer) : std::make_shared<NoOpRetryer>();
  r->Time = platform::Now();
  r->Operation = std::move(op);
  r->HTTPRequest = std::move(http);
  r->Params = std::move(params);
  r->Data = std::move(data);
  r->SetBufferBody("");
  return r;
}

void Request::ApplyOptions(const std::vector<Option>& opts) {
  for (const auto& o : opts) o(*this);
}

platform::Context Request::Context() const { return context_ ? *context_ : platform::Context::Background(); }

void Request::SetContext(const platform::Context& ctx) {
  context_ = ctx;
  auto copy = std::make_shared<transport::HTTPRequest>(*HTTPRequest);
  copy->Ctx = ctx;
  HTTPRequest = std::move(copy);
}

void Request::SetBufferBody(std::string bytes) {
  SetReaderBody(std::make_shared<platform::BytesReader>(std::move(bytes)));
}

void Request::SetReaderBody(platform::ReaderPtr r) {
  Body = std::move(r);
  if (IsReaderSeekable(Body.get())) {
    auto* s = platform::AsSeeker(Body.get());
    auto pos = s->Seek(0, platform::Whence::Current);
    if (pos.err) {
      Error = kezerr::New("SerializationError", "failed to determine start of request body", pos.err);
      return;
    }
    BodyStart = pos.pos;
  }
  ResetBody();
}

void Request::SetStreamingBody(platform::ReaderPtr r) {
  streamingBody_ = r;
  SetReaderBody(ReadSeekCloser(std::move(r)));
}

void Request::ResetBody() {
  auto [body, err] = NextRequestBody();
  if (err) {
    Error = kezerr::New("SerializationError", "failed to reset request body", err);
    return;
  }
  HTTPRequest->Body = std::move(body);
  HTTPRequest->GetBody = [this] { return NextRequestBody(); };
}

std::pair<platform::ReaderPtr, kezerr::Err> Request::NextRequestBody() {
  if (streamingBody_) return {streamingBody_, nullptr};
  if (safeBody_) safeBody_->Close();
  auto [reader, err] = OffsetReader::Make(Body, BodyStart);
  if (err) return {nullptr, kezerr::New("SerializationError", "failed to get next request body reader", err)};
  safeBody_ = reader;
  auto [len, lerr] = SeekerLen(Body.get());
  if (lerr) return {nullptr, kezerr::New("SerializationError", "failed to compute request body size", lerr)};
  if (len == 0) return {transport::NoBody(), nullptr};
  if (len > 0) return {safeBody_, nullptr};
  const auto& m = HTTPRequest->Method;
  if (m == "GET" || m == "HEAD" || m == "DELETE") return {transport::NoBody(), nullptr};
  return {safeBody_, nullptr};
}

void AddToUserAgent(Request& r, const std::string& s) {
  std::string cur = r.HTTPRequest->Headers.Get("User-Agent");
  r.HTTPRequest->Headers.Set("User-Agent", cur.empty() ? s : cur + " " + s);
}

std::function<void(Request&)> MakeAddToUserAgentHandler(const std::string& name, const std::string& version,
                                                        const std::vector<std::string>& extra) {
  std::string ua = name + "/" + version;
  if (!extra.empty()) {
    ua += " (";
    for (size_t i = 0; i < extra.size(); ++i) ua += (i ? "; " : "") + extra[i];
    ua += ")";
  }
  return [ua](Request& r) { AddToUserAgent(r, ua); };
}

std::function<void(Request&)> MakeAddToUserAgentFreeFormHandler(const std::string& s) {
  return [s](Request& r) { AddToUserAgent(r, s); };
}

Option WithAppendUserAgent(const std::string& s) {
  return [s](Request& r) { r.Handlers.Build.PushBack([s](Request& r2) { AddToUserAgent(r2, s); }); };
}

}  // namespace kez::request
