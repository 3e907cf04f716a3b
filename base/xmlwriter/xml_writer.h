// Writes XML documents in the one exact form the reports use: no
// declaration, one element per line indented by one tab per level, empty
// elements as a start and an end tag, and a fixed set of character escapes.
// Elements are plain values; Write is stateless and safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base::xmlwriter {

// One element: attributes in writing order, and either child elements or
// text (the text is ignored once there are children).
struct Element {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::string Text;
  std::vector<Element> Children;

  Element() = default;
  explicit Element(std::string name, std::string text = {}) : Name(std::move(name)), Text(std::move(text)) {}

  Element& Attr(std::string name, std::string value) {
    Attributes.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // Appends a child and returns it, so nested documents read top-down.
  Element& Add(Element child) {
    Children.push_back(std::move(child));
    return Children.back();
  }
  // The first child of that name, or nullptr.
  Element* Child(std::string_view name);
};

// Text and attribute escaping: & < > " ' as &amp; &lt; &gt; &#34; &#39;,
// tab, line feed, carriage return as &#x9; &#xA; &#xD;, and every byte
// sequence that is not valid UTF-8 or not an XML character as U+FFFD.
std::string Escape(std::string_view text);

// The document, without a line break after the root's end tag.
std::string Write(const Element& root);

}  // namespace base::xmlwriter
