#include "kez-sdk/private/protocol/xml/xmlutil/expat_parser.h"

#include <fmt/format.h>

#include <new>

namespace kez::protocol::xmlutil::detail {

namespace {

constexpr char kSep = '\x01';
constexpr size_t kChunk = 64 * 1024;

}  // namespace

NameParts SplitName(const char* name) {
  std::string_view n(name);
  size_t a = n.find(kSep);
  if (a == std::string_view::npos) return {{}, n, {}};
  size_t b = n.find(kSep, a + 1);
  if (b == std::string_view::npos) return {n.substr(0, a), n.substr(a + 1), {}};
  return {n.substr(0, a), n.substr(a + 1, b - a - 1), n.substr(b + 1)};
}

Parser::Parser() : p_(XML_ParserCreateNS(nullptr, kSep)) {
  if (!p_) throw std::bad_alloc();
  XML_SetReturnNSTriplet(p_, XML_TRUE);
}

Parser::~Parser() { XML_ParserFree(p_); }

void Parser::Stop() {
  stopped_ = true;
  XML_StopParser(p_, XML_FALSE);
}

Parser::Outcome Parser::Check(XML_Status st) {
  if (stopped_) return Outcome::Stopped;
  if (st != XML_STATUS_ERROR) return Outcome::Done;
  XML_Error code = XML_GetErrorCode(p_);
  failure_ = base::Error(fmt::format("malformed XML at line {}, column {}: {}", XML_GetCurrentLineNumber(p_),
                                     XML_GetCurrentColumnNumber(p_), XML_ErrorString(code)));
  // Also reported for a document cut short inside its root element; callers
  // tell the two apart by whether a root element started.
  return code == XML_ERROR_NO_ELEMENTS ? Outcome::NoElement : Outcome::Malformed;
}

Parser::Outcome Parser::Feed(platform::Reader& in, std::string* copy) {
  while (true) {
    void* buf = XML_GetBuffer(p_, static_cast<int>(kChunk));
    if (!buf) throw std::bad_alloc();
    auto [n, err] = in.Read(static_cast<char*>(buf), kChunk);
    if (copy) copy->append(static_cast<const char*>(buf), n);
    if (err && n == 0) {
      failure_ = base::Error(err->What());
      return Outcome::ReadFailed;
    }
    bool last = n == 0;
    Outcome o = Check(XML_ParseBuffer(p_, static_cast<int>(n), last ? XML_TRUE : XML_FALSE));
    if (o != Outcome::Done || last) return o;
    if (err) {
      failure_ = base::Error(err->What());
      return Outcome::ReadFailed;
    }
  }
}

Parser::Outcome Parser::Feed(std::string_view bytes) {
  // Fed in pieces: the parser's length argument is an int.
  while (bytes.size() > kChunk) {
    Outcome o = Check(XML_Parse(p_, bytes.data(), static_cast<int>(kChunk), XML_FALSE));
    if (o != Outcome::Done) return o;
    bytes.remove_prefix(kChunk);
  }
  return Check(XML_Parse(p_, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE));
}

}  // namespace kez::protocol::xmlutil::detail
