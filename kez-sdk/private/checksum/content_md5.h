// The Content-MD5 step object-storage operations push onto their Build list
// under "contentMd5Handler". Runs on the request's thread.
#pragma once

#include "kez-sdk/kez/request/request.h"

// "private" is a keyword, so this folder's namespace is spelled "priv".
namespace kez::priv::checksum {

inline constexpr const char* kContentMD5HandlerName = "contentMd5Handler";

// Sets "Content-Md5" to the base64 MD5 of the body unless already set,
// disabled, presigned, or the body cannot seek.
void AddBodyContentMD5Handler(request::Request& r);

}  // namespace kez::priv::checksum
