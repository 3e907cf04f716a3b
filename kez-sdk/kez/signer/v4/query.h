// Query-string reading and the two encodings the signer writes. Pure
// functions; safe from any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"

namespace kez::signer::v4 {

// Key -> values in order of appearance; keys iterate in byte order.
using Query = std::map<std::string, std::vector<std::string>>;

// Pairs split at "&", key and value at the first "=", both form-decoded ("+"
// is a blank). A malformed "%" escape is an error rather than a silently
// dropped pair, since the signer rewrites the query it signs.
base::Result<Query> ParseQuery(std::string_view raw);

// Keys in byte order, "k=v" pairs joined by "&"; bytes outside A-Z a-z 0-9
// - _ . ~ become "%XX". A blank is "+" in the form encoding and "%20" in the
// canonical one.
std::string EncodeQueryForm(const Query& q);
std::string EncodeQueryCanonical(const Query& q);

}  // namespace kez::signer::v4
