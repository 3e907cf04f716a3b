#include "base/xmlwriter/xml_writer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace base::xmlwriter {
namespace {

TEST(XmlWriterTest, Escapes) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "abc 123", "abc 123"},
      {"markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&#34;e&#39;f"},
      {"white space controls", "a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
      {"other control becomes U+FFFD", std::string("a\x01", 2) + "b", "a\xEF\xBF\xBD" "b"},
      {"nul becomes U+FFFD", std::string("\0", 1), "\xEF\xBF\xBD"},
      {"valid multibyte kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
      {"truncated sequence at end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate code point", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"U+FFFE is not an XML character", "\xEF\xBF\xBE", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escape(c.in), c.want) << c.name;
}

TEST(XmlWriterTest, Layout) {
  struct Case {
    const char* name;
    Element root;
    std::string want;
  };
  Element nested("a");
  nested.Attr("x", "1").Attr("y", "");
  Element& b = nested.Add(Element("b"));
  b.Add(Element("c", "text"));
  b.Add(Element("d"));
  nested.Add(Element("e", "<&>"));
  Element textIgnored("p", "ignored");
  textIgnored.Add(Element("q"));
  const Case cases[] = {
      {"empty root", Element("r"), "<r></r>"},
      {"text only", Element("r", "hi"), "<r>hi</r>"},
      {"nested with attributes", nested,
       "<a x=\"1\" y=\"\">\n\t<b>\n\t\t<c>text</c>\n\t\t<d></d>\n\t</b>\n\t<e>&lt;&amp;&gt;</e>\n</a>"},
      {"children win over text", textIgnored, "<p>\n\t<q></q>\n</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.root), c.want) << c.name;
}

// What a standard reader makes of the escapes must be the original text.
TEST(XmlWriterTest, RoundTripsThroughStandardReader) {
  const std::string text = "tab\there\nline\r\"q\" 'a' <&>";
  Element root("r");
  root.Attr("v", text);
  root.Add(Element("t", text));
  pugi::xml_document doc;
  std::string xml = Write(root);
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size(), pugi::parse_cdata | pugi::parse_escapes));
  EXPECT_EQ(std::string(doc.child("r").attribute("v").value()), text);
  EXPECT_EQ(std::string(doc.child("r").child("t").text().get()), text);
}

}  // namespace
}  // namespace base::xmlwriter
