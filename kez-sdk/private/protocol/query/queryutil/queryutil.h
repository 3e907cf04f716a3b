// The flattener of the query and compute-query protocols: a record becomes
// form parameters named by dotted member paths, with numbered list and map
// levels. Stateless; safe from any thread for records not changed elsewhere.
#pragma once

#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/signer/v4/query.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::queryutil {

// Parameter name to value; a name set again is replaced.
using Form = signer::v4::Query;

// Adds the record's parameters to the form. With is_kuvo the compute-query
// naming applies: `queryName` tags, capitalised element names, and lists and
// maps without the "member" and "entry" levels.
base::Status Parse(Form& form, const shape::Record& input, bool is_kuvo);

// The form as the request body: names in byte order, query-component escapes.
std::string Encode(const Form& form);

}  // namespace kez::protocol::queryutil
