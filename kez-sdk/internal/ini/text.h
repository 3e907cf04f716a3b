// Code-point helpers of the INI reader: UTF-8 decoding (invalid sequences
// become U+FFFD), encoding back, and the white-space class the file syntax
// uses. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace internal::ini {

std::u32string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u32string_view text);

// Unicode White_Space.
bool IsSpace(char32_t c);
// White space that does not end a line (everything but LF and CR).
inline bool IsLineSpace(char32_t c) { return c != U'\n' && c != U'\r' && IsSpace(c); }

// Trims white space other than LF and CR from both ends.
std::u32string TrimLineSpace(std::u32string_view text);

}  // namespace internal::ini
