// ASCII text helpers shared by the parsers, signers and readers: case
// folding, case-insensitive comparison, white-space trimming, hex digits and
// joining pieces in one allocation. Bytes outside ASCII are left as they are.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace base::strings {

// The text with A-Z turned into a-z.
std::string AsciiLower(std::string_view s);
// Whether the texts are equal when A-Z and a-z are not told apart.
bool EqualFold(std::string_view a, std::string_view b);
// The text without leading and trailing " \t\n\v\f\r".
std::string_view TrimSpace(std::string_view s);
// The text without leading and trailing blanks and with each run of blanks
// inside made one; only the blank (32) counts, tabs are kept.
std::string StripExcessSpaces(std::string_view s);
// The value of a hex digit (either case), -1 for any other character.
int HexDigitValue(char c);
// The pieces joined, built with a single allocation.
std::string Concat(std::initializer_list<std::string_view> pieces);

}  // namespace base::strings
