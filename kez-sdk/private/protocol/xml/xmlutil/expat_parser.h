// The strict streaming reader under the XML decoders: an expat parser that
// resolves namespace prefixes and reports names as namespace, local name
// and prefix, fed from a byte stream or from bytes. One parser per document,
// used by one thread.
#pragma once

#include <expat.h>

#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/kez/platform/io.h"

namespace kez::protocol::xmlutil::detail {

// A name as the parser reports it: "space\x01local\x01prefix", "space\x01local"
// or "local".
struct NameParts {
  std::string_view space, local, prefix;
};
NameParts SplitName(const char* name);

class Parser {
 public:
  // The outcome of feeding a document.
  enum class Outcome { Done, Stopped, Malformed, NoElement, ReadFailed };

  Parser();
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  XML_Parser get() const { return p_; }
  // Ends the parse from inside a callback; Feed then answers Stopped.
  void Stop();

  // Parses the stream to its end (or until stopped). With `copy`, every byte
  // read is appended to it.
  Outcome Feed(platform::Reader& in, std::string* copy = nullptr);
  Outcome Feed(std::string_view bytes);
  // Why the last Feed answered Malformed or ReadFailed.
  const base::Error& Failure() const { return failure_; }

 private:
  Outcome Check(XML_Status st);

  XML_Parser p_;
  bool stopped_ = false;
  base::Error failure_;
};

}  // namespace kez::protocol::xmlutil::detail
