#include <algorithm>

#include "base/xmlwriter/xml_writer.h"
#include "kez-sdk/private/protocol/idempotency.h"
#include "kez-sdk/private/protocol/scalar_text.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"

namespace kez::protocol::xmlutil {

namespace sh = shape;

namespace {

// The tags the builder reads for one value: the member's own, completed by
// the record's where the member names no element or namespace.
struct Tag {
  std::string_view name;  // locationName
  std::string_view uri;   // xmlURI
  std::string_view prefix;
  const char* payload = nullptr;
  const sh::FieldDesc* field = nullptr;  // flattened, member names, attribute, time format

  static Tag Of(const sh::FieldDesc& f) {
    return Tag{f.WireName(), f.xml_uri ? f.xml_uri : "", f.xml_prefix ? f.xml_prefix : "", nullptr, &f};
  }
  bool Has(sh::FieldFlag flag) const { return field && field->Has(flag); }
};

std::string_view Or(std::string_view a, const char* b) { return a.empty() && b ? std::string_view(b) : a; }

class Builder {
 public:
  base::Status Value(const sh::TypeDesc& t, const void* slot, XMLNode& current, Tag tag) {
    if (!sh::Present(t, slot)) return {};
    if (tag.field && (tag.field->location != sh::Location::Body || tag.field->Has(sh::kNoXML))) return {};
    switch (t.kind) {
      case sh::Kind::Structure: {
        return Record(*t.ops->record(slot), current, tag);
      }
      case sh::Kind::List: return List(t, slot, current, tag);
      case sh::Kind::Map: return Map(t, slot, current, tag);
      default: return Scalar(t, slot, current, tag);
    }
  }

  // A record value: the record's own element name, namespace and payload
  // complete the tags of the member holding it.
  base::Status Record(const sh::Record& rec, XMLNode& current, Tag tag = {}) {
    const sh::StructDesc& d = rec.Descriptor();
    tag.name = Or(tag.name, d.xml_name);
    tag.uri = Or(tag.uri, d.xml_uri);
    tag.prefix = Or(tag.prefix, d.xml_prefix);
    if (!tag.payload) tag.payload = d.payload;
    return Struct(rec, current, tag);
  }

 private:
  base::Status Struct(const sh::Record& rec, XMLNode& current, Tag tag) {
    const sh::StructDesc& d = rec.Descriptor();
    if (tag.payload) {
      const sh::FieldDesc* p = d.Field(tag.payload);
      if (!p) return {};
      const void* slot = sh::SlotOf(rec, *p);
      if (!sh::Present(*p->type, slot) || p->type->kind != sh::Kind::Structure) return {};
      // The payload member's own tags name the element; its record adds none.
      Tag ptag = Tag::Of(*p);
      ptag.name = p->wire ? p->wire : "";
      return Struct(*p->type->ops->record(slot), current, ptag);
    }
    XMLNode node = XMLNode::NewXMLElement({"", std::string(tag.name)});
    if (!tag.uri.empty()) {
      std::string attr = tag.prefix.empty() ? "xmlns" : "xmlns:" + std::string(tag.prefix);
      node.Attr.push_back({{"", std::move(attr)}, std::string(tag.uri)});
    }
    int payloadFields = 0, nonPayloadFields = 0;
    for (size_t i = 0; i < d.count; ++i) {
      const sh::FieldDesc& f = d.fields[i];
      if (f.Has(sh::kPrivate) || f.Has(sh::kIgnore)) continue;
      if (f.location != sh::Location::Body) {
        ++nonPayloadFields;
        continue;
      }
      ++payloadFields;
      const void* slot = sh::SlotOf(rec, f);
      std::optional<std::string> token;
      auto wire = TokenOrSlot(f, slot, token);
      if (!wire) return std::unexpected(wire.error());
      slot = *wire;
      if (auto st = Value(*f.type, slot, node, Tag::Of(f)); !st) return st;
    }
    if (payloadFields > 0 || nonPayloadFields == 0) current.AddChild(std::move(node));
    return {};
  }

  base::Status List(const sh::TypeDesc& t, const void* slot, XMLNode& current, const Tag& tag) {
    size_t n = t.ops->size(slot);
    std::string name(tag.name);
    if (tag.Has(sh::kFlattened)) {
      for (size_t i = 0; i < n; ++i) {
        XMLNode& item = current.AddChild(XMLNode::NewXMLElement({"", name}));
        if (auto st = Value(*t.elem, t.ops->at(slot, i), item, Tag{}); !st) return st;
      }
      return {};
    }
    XMLNode& wrapper = current.AddChild(XMLNode::NewXMLElement({"", name}));
    std::string member = tag.field && tag.field->list_member ? tag.field->list_member : "member";
    for (size_t i = 0; i < n; ++i) {
      XMLNode& item = wrapper.AddChild(XMLNode::NewXMLElement({"", member}));
      if (auto st = Value(*t.elem, t.ops->at(slot, i), item, Tag{}); !st) return st;
    }
    return {};
  }

  base::Status Map(const sh::TypeDesc& t, const void* slot, XMLNode& current, const Tag& tag) {
    XMLNode& node = current.AddChild(XMLNode::NewXMLElement({"", std::string(tag.name)}));
    std::string keyName = tag.field && tag.field->map_key ? tag.field->map_key : "key";
    std::string valueName = tag.field && tag.field->map_value ? tag.field->map_value : "value";
    std::vector<std::string> keys;
    t.ops->keys(slot, keys);
    for (auto& k : keys) {
      XMLNode& parent = tag.Has(sh::kFlattened) ? node : node.AddChild(XMLNode::NewXMLElement({"", "entry"}));
      XMLNode key = XMLNode::NewXMLElement({"", keyName});
      key.Text = k;
      parent.AddChild(std::move(key));
      XMLNode& value = parent.AddChild(XMLNode::NewXMLElement({"", valueName}));
      if (auto st = Value(*t.elem, t.ops->find(slot, k), value, Tag{}); !st) return st;
    }
    return {};
  }

  base::Status Scalar(const sh::TypeDesc& t, const void* slot, XMLNode& current, const Tag& tag) {
    auto converted = ScalarText(t, slot, tag.field, tag.name);
    if (!converted) return std::unexpected(converted.error());
    std::string text = std::move(*converted);
    if (tag.Has(sh::kXMLAttribute)) {
      current.Attr.push_back({{"", std::string(tag.name)}, std::move(text)});
    } else if (!tag.name.empty()) {
      XMLNode& child = current.AddChild(XMLNode::NewXMLElement({"", std::string(tag.name)}));
      child.Text = std::move(text);
    } else {
      current.Text = std::move(text);
    }
    return {};
  }
};

void WriteAttrs(std::string& out, const std::vector<XMLAttr>& attrs, bool sorted) {
  std::vector<const XMLAttr*> order;
  for (auto& a : attrs) order.push_back(&a);
  if (sorted) {
    std::stable_sort(order.begin(), order.end(), [](const XMLAttr* a, const XMLAttr* b) {
      return std::tie(a->Name.Space, a->Name.Local, a->Value) < std::tie(b->Name.Space, b->Name.Local, b->Value);
    });
  }
  for (const XMLAttr* a : order) {
    if (a->Name.Local.empty()) continue;
    out += ' ';
    if (!a->Name.Space.empty()) out += a->Name.Space + ":";
    out += a->Name.Local;
    out += "=\"";
    out += base::xmlwriter::Escape(a->Value);
    out += '"';
  }
}

}  // namespace

XMLNode& XMLNode::AddChild(XMLNode child) {
  for (auto& [name, group] : Children) {
    if (name == child.Name.Local) return group.emplace_back(std::move(child));
  }
  std::string name = child.Name.Local;
  auto& group = Children.emplace_back(std::move(name), std::vector<XMLNode>{}).second;
  return group.emplace_back(std::move(child));
}

base::Status BuildXML(const sh::Record& r, std::string& out) {
  XMLNode root;
  if (auto st = Builder().Record(r, root); !st) return st;
  if (!root.Children.empty()) StructToXML(out, root.Children.front().second.front(), false);
  return {};
}

void StructToXML(std::string& out, const XMLNode& node, bool sorted) {
  const std::string& name = node.Name.Local;
  if (!node.Text.empty()) {
    // A nameless element cannot be written, and its text has nowhere to go.
    if (name.empty()) return;
    out += '<';
    out += name;
    WriteAttrs(out, node.Attr, sorted);
    out += '>';
    out += base::xmlwriter::Escape(node.Text);
    out += "</";
    out += name;
    out += '>';
    return;
  }
  if (!name.empty()) {
    out += '<';
    out += name;
    WriteAttrs(out, node.Attr, sorted);
    out += '>';
  }
  std::vector<const std::pair<std::string, std::vector<XMLNode>>*> groups;
  for (auto& g : node.Children) groups.push_back(&g);
  if (sorted) std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (auto* g : groups) {
    for (auto& child : g->second) StructToXML(out, child, sorted);
  }
  if (!name.empty()) {
    out += "</";
    out += name;
    out += '>';
  }
}

}  // namespace kez::protocol::xmlutil
