// The endpoint model's JSON form: decoders that fill the table's records
// from JSON text. A self-decoding field (defaults, endpoints, region pattern,
// tri-state flag) is handed the raw text of its value; variant entries are
// folded into the variant keys of the maps. Nothing in the system reads this
// form at run time; the built-in table is generated from a file in this form.
// A record being decoded belongs to one thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/endpoints/model.h"
#include "kez-sdk/kez/endpoints/resolver.h"

namespace kez::endpoints {

// One endpointWithVariants object: the base under variant 0, each tagged
// variant under its bits. Entries already in the map stay.
base::Status UnmarshalJSON(endpointDefaults& defaults, std::string_view raw);

// An object from region slot to endpointWithVariants. Entries already in
// the map stay; keys present in both are replaced.
base::Status UnmarshalJSON(serviceEndpoints& endpoints, std::string_view raw);

// A quoted pattern; a pattern that does not compile leaves the field empty.
base::Status UnmarshalJSON(regionRegex& re, std::string_view raw);

// 1, t, T, TRUE, true, True store True; 0, f, F, FALSE, false, False store
// False; anything else fails and keeps the value.
base::Status UnmarshalJSON(boxedBool& value, std::string_view raw);

// The variant bits of a tag list and whether it holds an unknown tag (an
// empty list counts as unknown).
std::pair<endpointVariant, bool> parseVariantTags(const std::vector<std::string>& tags);

// Fills a partition record and everything below it from one partition
// object of the model.
base::Status DecodePartition(partition& p, std::string_view raw);

namespace detail {
// Go-style unquoting of a double-quoted, back-quoted or single-quoted
// literal; the error text is "invalid syntax".
base::Result<std::string> Unquote(std::string_view quoted);
}  // namespace detail

}  // namespace kez::endpoints
