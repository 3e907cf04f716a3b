#include <fmt/format.h>

#include "base/xmlwriter/xml_writer.h"
#include "kez-sdk/private/protocol/xml/xmlutil/expat_parser.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"

namespace kez::protocol::xmlutil {

namespace {

XMLName NameOf(const char* raw) {
  auto n = detail::SplitName(raw);
  return XMLName{std::string(n.space), std::string(n.local)};
}

// Reads the first element of a stream into an error document.
struct ErrorReader {
  detail::Parser parser;
  ErrorDocument& doc;
  bool started = false;
  bool read_root = false;
  size_t depth = 0;                     // open elements below and including the root
  std::vector<std::string> path;        // local names below the root
  std::vector<std::string*> fields;     // per open element below the root: its field or nullptr
  std::optional<base::Error> err;

  explicit ErrorReader(ErrorDocument& d) : doc(d) {
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
  }

  static ErrorReader& Self(void* s) { return *static_cast<ErrorReader*>(s); }

  static void OnStart(void* s, const XML_Char* name, const XML_Char** atts) {
    ErrorReader& self = Self(s);
    ++self.depth;
    if (!self.started) {
      self.started = true;
      StartTag tag{NameOf(name), {}};
      for (const XML_Char** a = atts; *a; a += 2) tag.Attr.push_back({NameOf(a[0]), a[1]});
      auto read = self.doc.Root(tag);
      if (!read) {
        self.err = read.error();
        self.parser.Stop();
        return;
      }
      self.read_root = *read;
      return;
    }
    if (!self.read_root) return;
    self.path.emplace_back(detail::SplitName(name).local);
    std::vector<std::string_view> view(self.path.begin(), self.path.end());
    std::string* field = self.doc.Field(view);
    if (field) field->clear();
    self.fields.push_back(field);
  }

  static void OnEnd(void* s, const XML_Char*) {
    ErrorReader& self = Self(s);
    if (--self.depth == 0) {
      // Whatever follows the first element is not read.
      self.parser.Stop();
      return;
    }
    if (!self.read_root) return;
    self.path.pop_back();
    self.fields.pop_back();
  }

  static void OnText(void* s, const XML_Char* data, int len) {
    ErrorReader& self = Self(s);
    if (!self.fields.empty() && self.fields.back()) self.fields.back()->append(data, static_cast<size_t>(len));
  }
};

}  // namespace

std::string StartTag::String() const {
  auto name = [](const XMLName& n) { return n.Space.empty() ? n.Local : fmt::format("{{{}}}{}", n.Space, n.Local); };
  std::string out = "<" + name(Name);
  for (auto& a : Attr) out += fmt::format(" {}=\"{}\"", name(a.Name), base::xmlwriter::Escape(a.Value));
  return out + ">";
}

kezerr::Err UnmarshalXMLError(ErrorDocument& doc, platform::Reader& body) {
  ErrorReader r(doc);
  std::string bytes;
  auto outcome = r.parser.Feed(body, &bytes);
  std::optional<base::Error> failure = r.err;
  if (!failure) {
    switch (outcome) {
      case detail::Parser::Outcome::Done:
      case detail::Parser::Outcome::Stopped: break;
      case detail::Parser::Outcome::NoElement:
        if (!r.started) break;
        [[fallthrough]];
      default: failure = r.parser.Failure();
    }
  }
  if (!failure) return nullptr;
  return kezerr::NewUnmarshalError(kezerr::Plain(failure->What()), "failed to unmarshal error message", std::move(bytes));
}

}  // namespace kez::protocol::xmlutil
