// Page walking over a listing operation: sends the operation, reads the
// continuation tokens out of each response and feeds them into the next
// request until none comes back (or, with EndPageOnSameToken, the same ones
// come back twice). A Pagination is used by one thread for one walk.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kez-sdk/kez/kezutil/kezutil.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::paging {

using kezutil::Value;

// The next tokens of a sent request, one entry per output token (null for a
// missing one); empty when there is no next page.
std::vector<Value> NextPageTokens(const request::Request& r);

class Pagination {
 public:
  // Makes a fresh request for the next page (a copy of the caller's input).
  std::function<std::pair<std::unique_ptr<request::Request>, kezerr::Err>()> NewRequest;
  bool EndPageOnSameToken = false;

  bool Next();
  bool HasNextPage() const;
  // The current page's output record.
  request::ShapePtr Page() const { return curPage_; }
  kezerr::Err Err() const { return err_; }

 private:
  bool started_ = false;
  std::vector<Value> prevTokens_;
  std::vector<Value> nextTokens_;
  kezerr::Err err_;
  request::ShapePtr curPage_;
};

}  // namespace kez::paging
