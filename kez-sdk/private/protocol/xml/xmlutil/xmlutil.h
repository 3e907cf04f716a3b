// XML bodies of the query, compute-query and REST-XML protocols: a record
// written through an element tree to the exact text services expect, a
// response document read straight into a record by the records' tags (no
// tree is kept), and the first element of an error body read into an error
// document. Stateless; safe from any thread for records not changed elsewhere.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/io.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::xmlutil {

struct XMLName {
  std::string Space;  // namespace; empty on built nodes
  std::string Local;
};

struct XMLAttr {
  XMLName Name;
  std::string Value;
};

// One element of a document being written. A node with an empty local name
// is transparent: only its children are written.
struct XMLNode {
  XMLName Name;
  // Children by local name, each group in the order added; groups in the
  // order their name was first used.
  std::vector<std::pair<std::string, std::vector<XMLNode>>> Children;
  std::string Text;
  std::vector<XMLAttr> Attr;

  static XMLNode NewXMLElement(XMLName name) { return XMLNode{std::move(name), {}, {}, {}}; }
  // Appends the child under its local name and answers it in place (valid
  // until the next child is added to this node).
  XMLNode& AddChild(XMLNode child);
};

// Writes the record's element (nothing when the record adds none: an absent
// structure payload, or only located members). The error names the member
// whose value has no XML form.
base::Status BuildXML(const shape::Record& r, std::string& out);

// Appends the node and everything below it. Without `sorted` attributes and
// child groups keep their order; with it, attributes sort by namespace, name
// and value and groups by name. Elements always get an end tag; a node with
// text writes the text only, not its children.
void StructToXML(std::string& out, const XMLNode& node, bool sorted);

// Fills the record from the document's root element, or from the root's
// first child named `wrapper` when there is one. An empty document (no
// element at all) fills nothing. Members already read keep their values on
// error; elements no member names are skipped.
base::Status UnmarshalXML(shape::Record& r, platform::Reader& body, std::string_view wrapper);
base::Status UnmarshalXML(shape::Record& r, std::string_view document, std::string_view wrapper);

// The name and attributes of an element as read.
struct StartTag {
  XMLName Name;
  std::vector<XMLAttr> Attr;
  // "<local a="v">", a namespace written in braces before the name.
  std::string String() const;
};

// What an error body is read into: a few texts at fixed element paths below
// the root element.
class ErrorDocument {
 public:
  virtual ~ErrorDocument() = default;
  // Whether to read the root's content; an error refuses the document.
  virtual base::Result<bool> Root(const StartTag& root) = 0;
  // The text to set from the element at this path of local names below the
  // root, or nullptr. Its character data is joined; a later element at the
  // same path replaces an earlier one.
  virtual std::string* Field(std::span<const std::string_view> path) = 0;
};

// Reads the first element of the body into the document and nothing after
// it. An empty body leaves the document untouched. Failures are the unmarshal
// error "failed to unmarshal error message" with the bytes read so far.
kezerr::Err UnmarshalXMLError(ErrorDocument& doc, platform::Reader& body);

}  // namespace kez::protocol::xmlutil
