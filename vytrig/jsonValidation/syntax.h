// JSON syntax check of a document's bytes. A syntax error is reported with its
// line, its character within the line and a numbered excerpt of the lines
// around it, so that a user can find the fault in a hand-edited file.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result/result.h"

namespace vytrig::jsonValidation {

// Nothing when `document` is exactly one well-formed JSON value.
base::Status ValidateJsonSyntax(std::string_view document);

namespace detail {

struct LineChar {
  int Line = 0;
  int Char = 0;
};

// Line (from 1) and 0-based character of the character that begins at
// `offset` bytes into `document`; an offset past the end fails.
base::Result<LineChar> FindLineChar(std::string_view document, long long offset);

// The numbered lines around `line` ("<n>\t<text>", joined by line feeds).
// What a line shows is bounded (a window around `errorChar` on the error's
// line), values of keys that name secrets are masked and control
// characters escaped, so that an excerpt is safe to print.
std::string Excerpt(std::string_view document, int line, int errorChar = -1);

}  // namespace detail
}  // namespace vytrig::jsonValidation
