#include "kez-sdk/kez/paging/pagination.h"

namespace kez::paging {

namespace sh = protocol::shape;

std::vector<Value> NextPageTokens(const request::Request& r) {
  if (!r.Operation || !r.Operation->Paginator) return {};
  auto* data = dynamic_cast<const sh::Record*>(r.Data.get());
  if (!data) return {};
  const request::Paginator& p = *r.Operation->Paginator;
  if (!p.TruncationToken.empty()) {
    auto v = kezutil::ValuesAtPath(*data, p.TruncationToken);
    if (!v || v->empty()) return {};
    if ((*v)[0].IsBool() && !(*v)[0].AsBool()) return {};
  }
  std::vector<Value> tokens;
  bool found = false;
  for (auto& path : p.OutputTokens) {
    auto v = kezutil::ValuesAtPath(*data, path);
    if (!v || v->empty() || (*v)[0].IsNull() || ((*v)[0].IsString() && (*v)[0].AsString().empty())) {
      tokens.emplace_back();
      continue;
    }
    tokens.push_back((*v)[0]);
    found = true;
  }
  if (!found) return {};
  return tokens;
}

bool Pagination::HasNextPage() const {
  if (!started_) return true;
  if (nextTokens_.empty()) return false;
  if (!EndPageOnSameToken) return true;
  return !kezutil::DeepEqual(nextTokens_, prevTokens_);
}

bool Pagination::Next() {
  if (!HasNextPage()) return false;
  auto [req, err] = NewRequest();
  if (err) {
    err_ = err;
    return false;
  }
  if (started_ && req->Operation && req->Operation->Paginator) {
    auto* in = dynamic_cast<sh::Record*>(req->Params.get());
    auto& inputs = req->Operation->Paginator->InputTokens;
    for (size_t i = 0; in && i < inputs.size() && i < nextTokens_.size(); ++i) {
      kezutil::SetValueAtPath(*in, inputs[i], nextTokens_[i]);
    }
  }
  started_ = true;
  if (auto e = req->Send()) {
    err_ = e;
    return false;
  }
  prevTokens_ = std::move(nextTokens_);
  // The tokens are copied out of the page before it can be released.
  nextTokens_ = NextPageTokens(*req);
  curPage_ = req->Data;
  return true;
}

}  // namespace kez::paging
