#include "vytrig/junitreporter/types/junit.h"

#include <charconv>
#include <limits>

#include <pugixml.hpp>

namespace vytrig::junitreporter::types {

using base::xmlwriter::Element;

std::string ToString(ExecutionResult result) {
  switch (result) {
    case ExecutionResult::Passed: return "Test Passed Successfully";
    case ExecutionResult::Failed: return "Test Failed";
    case ExecutionResult::ExecutionError: return "Execution Error";
    case ExecutionResult::TimedOut: return "Execution Timed Out";
    case ExecutionResult::Skipped: return "Test Skipped";
  }
  return "Unknown";
}

Element ToXml(const JUnitTestCaseResult& c) {
  Element e("testcase");
  e.Attr("classname", c.ClassName).Attr("name", c.Name);
  if (c.Time != 0) e.Attr("time", std::to_string(c.Time));
  if (c.FailureMessage) e.Add(Element("failure", c.FailureMessage->Message)).Attr("type", c.FailureMessage->Type);
  if (c.Skipped) e.Add(Element("skipped", c.Skipped->Message));
  if (!c.Error.empty()) e.Add(Element("error", c.Error));
  if (!c.SystemOut.empty()) e.Add(Element("system-out", c.SystemOut));
  if (!c.SystemErr.empty()) e.Add(Element("system-err", c.SystemErr));
  return e;
}

Element ToXml(const JUnitTestGroupResult& g) {
  Element e("testsuite");
  e.Attr("name", g.Name)
      .Attr("package", g.Package)
      .Attr("tests", std::to_string(g.Tests))
      .Attr("failures", std::to_string(g.Failures))
      .Attr("time", std::to_string(g.Time))
      .Attr("disabled", std::to_string(g.Disabled))
      .Attr("errors", std::to_string(g.Errors))
      .Attr("skipped", std::to_string(g.Skipped));
  for (const auto& c : g.TestCases) e.Add(ToXml(c));
  if (g.GroupProperties) {
    Element& props = e.Add(Element("properties"));
    for (const auto& p : g.GroupProperties->Properties) {
      Element& pe = props.Add(Element("property"));
      if (!p.Name.empty()) pe.Attr("name", p.Name);
      if (!p.Value.empty()) pe.Attr("value", p.Value);
    }
  }
  if (!g.Error.empty()) e.Add(Element("error", g.Error));
  return e;
}

Element ToXml(const JUnitTestSuiteResult& s) {
  Element e("testsuites");
  if (!s.Name.empty()) e.Attr("name", s.Name);
  e.Attr("time", std::to_string(s.Time))
      .Attr("tests", std::to_string(s.Tests))
      .Attr("failures", std::to_string(s.Failures))
      .Attr("skipped", std::to_string(s.Skipped))
      .Attr("errors", std::to_string(s.Errors))
      .Attr("disabled", std::to_string(s.Disabled));
  for (const auto& g : s.Groups) e.Add(ToXml(g));
  return e;
}

namespace {

// The element's own character data (text and CDATA children, in order).
std::string OwnText(const pugi::xml_node& n) {
  std::string out;
  for (auto c : n.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

// An absent or blank attribute reads as 0; anything else must be a whole,
// non-negative decimal number that fits.
base::Status ReadCount(const pugi::xml_node& n, const char* attr, int64_t& out) {
  pugi::xml_attribute a = n.attribute(attr);
  std::string_view v = a ? a.value() : "";
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
    v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
    v.remove_suffix(1);
  if (v.empty()) {
    out = 0;
    return {};
  }
  if (v.front() == '+') v.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (v.empty() || v.front() == '-' || ec != std::errc() || end != v.data() + v.size())
    return base::Fail("invalid value \"" + std::string(a.value()) + "\" of attribute \"" + attr + "\" in element \"" +
                      n.name() + "\"");
  out = value;
  return {};
}

base::Result<JUnitTestCaseResult> ReadCase(const pugi::xml_node& n) {
  JUnitTestCaseResult c;
  c.ClassName = n.attribute("classname").value();
  c.Name = n.attribute("name").value();
  if (auto s = ReadCount(n, "time", c.Time); !s) return base::Fail(s.error());
  if (auto f = n.child("failure")) c.FailureMessage = JUnitFailureMessage{f.attribute("type").value(), OwnText(f)};
  if (auto s = n.child("skipped")) c.Skipped = JUnitSkippedMessage{OwnText(s)};
  if (auto e = n.child("error")) c.Error = OwnText(e);
  if (auto o = n.child("system-out")) c.SystemOut = OwnText(o);
  if (auto e = n.child("system-err")) c.SystemErr = OwnText(e);
  return c;
}

base::Result<JUnitTestGroupResult> ReadGroup(const pugi::xml_node& n) {
  JUnitTestGroupResult g;
  g.Name = n.attribute("name").value();
  g.Package = n.attribute("package").value();
  for (auto [attr, field] : {std::pair{"tests", &g.Tests}, {"failures", &g.Failures}, {"time", &g.Time},
                             {"disabled", &g.Disabled}, {"errors", &g.Errors}, {"skipped", &g.Skipped}})
    if (auto s = ReadCount(n, attr, *field); !s) return base::Fail(s.error());
  for (auto tc : n.children("testcase")) {
    auto c = ReadCase(tc);
    if (!c) return base::Fail(c.error());
    g.TestCases.push_back(std::move(*c));
  }
  if (auto props = n.child("properties")) {
    g.GroupProperties.emplace();
    for (auto p : props.children("property"))
      g.GroupProperties->Properties.push_back({p.attribute("name").value(), p.attribute("value").value()});
  }
  if (auto e = n.child("error")) g.Error = OwnText(e);
  return g;
}

}  // namespace

base::Result<JUnitTestSuiteResult> ParseJUnitSuiteResult(std::string_view xml) {
  pugi::xml_document doc;
  // No attribute white-space folding and no line-end rewriting: texts keep
  // exactly what the file holds.
  const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8);
  if (!parsed) return base::Fail("XML syntax error at offset " + std::to_string(parsed.offset) + ": " + parsed.description());
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "testsuites")
    return base::Fail("expected element type <testsuites> but have <" + std::string(root.name()) + ">");
  JUnitTestSuiteResult s;
  s.Name = root.attribute("name").value();
  for (auto [attr, field] : {std::pair{"time", &s.Time}, {"tests", &s.Tests}, {"failures", &s.Failures},
                             {"skipped", &s.Skipped}, {"errors", &s.Errors}, {"disabled", &s.Disabled}})
    if (auto st = ReadCount(root, attr, *field); !st) return base::Fail(st.error());
  for (auto gn : root.children("testsuite")) {
    auto g = ReadGroup(gn);
    if (!g) return base::Fail(g.error());
    s.Groups.push_back(std::move(*g));
  }
  return s;
}

}  // namespace vytrig::junitreporter::types
