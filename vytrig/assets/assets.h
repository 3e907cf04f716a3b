// Files built into the program: the JSON schemas of the definition files,
// stored gzip-compressed and handed out by name. The table is built once at
// start and only read afterwards; Asset may be called from any thread.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace vytrig::assets {

// The decompressed bytes of the embedded file `name` ("schemas/suiteSchema.json";
// a "\" in the name reads as "/"). Decompressed on every call.
base::Result<std::string> Asset(std::string_view name);

namespace detail {

using Table = std::map<std::string, std::span<const unsigned char>, std::less<>>;

// The generated table of stored files.
const Table& EmbeddedFiles();

// Asset over any table (tests use a table with damaged data).
base::Result<std::string> AssetFrom(const Table& table, std::string_view name);

}  // namespace detail
}  // namespace vytrig::assets
