#include "kez-sdk/kez/paging/request_pages.h"

#include <atomic>

#include "kez-sdk/kez/paging/pagination.h"

namespace kez::paging {
namespace {

namespace sh = protocol::shape;

std::atomic<int> hasNextPageLogged{0};
std::atomic<int> nextPageLogged{0};
std::atomic<int> eachPageLogged{0};

void LogDeprecated(const request::Request& r, std::atomic<int>& flag, const char* line) {
  if (!r.Config.Logger) return;
  int expected = 0;
  if (flag.compare_exchange_strong(expected, 1)) r.Config.Logger->Log(line);
}

}  // namespace

bool HasNextPage(const request::Request& r) {
  LogDeprecated(r, hasNextPageLogged,
                "Request.HasNextPage deprecated. Use Pagination type for configurable pagination of API operations");
  return !NextPageTokens(r).empty();
}

std::unique_ptr<request::Request> NextPage(const request::Request& r) {
  LogDeprecated(r, nextPageLogged,
                "Request.NextPage deprecated. Use Pagination type for configurable pagination of API operations");
  auto tokens = NextPageTokens(r);
  if (tokens.empty()) return nullptr;
  request::ShapePtr params;
  if (auto* in = dynamic_cast<const sh::Record*>(r.Params.get())) params = kezutil::CopyOf(*in);
  request::ShapePtr data;
  if (auto* out = dynamic_cast<const sh::Record*>(r.Data.get())) data = out->Descriptor().make();
  auto next = request::New(r.Config, r.ClientInfo, r.Handlers, r.Retryer, r.Operation, params, data);
  if (auto* in = dynamic_cast<sh::Record*>(params.get())) {
    const auto& inputs = next->Operation->Paginator->InputTokens;
    for (size_t i = 0; i < inputs.size() && i < tokens.size(); ++i) kezutil::SetValueAtPath(*in, inputs[i], tokens[i]);
  }
  return next;
}

kezerr::Err EachPage(request::Request& r, const std::function<bool(const request::ShapePtr& page, bool lastPage)>& fn) {
  LogDeprecated(r, eachPageLogged,
                "Request.EachPage deprecated. Use Pagination type for configurable pagination of API operations");
  std::unique_ptr<request::Request> owned;
  for (request::Request* page = &r; page != nullptr; page = owned.get()) {
    if (auto err = page->Send()) return err;
    if (!fn(page->Data, !HasNextPage(*page))) return page->Error;
    owned = NextPage(*page);
  }
  return nullptr;
}

}  // namespace kez::paging
