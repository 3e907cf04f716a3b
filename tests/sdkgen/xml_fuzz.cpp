// libFuzzer target: XML response decoding over the test models. Arbitrary
// bytes are read as REST-XML, query (with its result wrapper) and
// compute-query documents and as an error document; every outcome must be
// a value or an error. What was read is printed and written back.
// Built by fuzz builds (-DVYT_FUZZ=ON with clang 16, see the README).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"
#include "kez-sdk/service/testkuvo/testkuvo.h"
#include "kez-sdk/service/testquery/testquery.h"
#include "kez-sdk/service/testxml/testxml.h"

namespace {

namespace xu = kez::protocol::xmlutil;

struct ErrorDoc final : xu::ErrorDocument {
  std::string code, message;
  base::Result<bool> Root(const xu::StartTag& root) override {
    (void)root.String();
    if (root.Name.Local == "Refuse") return base::Fail("refused");
    return root.Name.Local != "Skip";
  }
  std::string* Field(std::span<const std::string_view> path) override {
    if (path.size() == 2 && path[1] == "Code") return &code;
    if (path.size() == 1 && path[0] == "Message") return &message;
    return nullptr;
  }
};

template <typename R>
void Decode(std::string_view doc, std::string_view wrapper) {
  R r;
  if (xu::UnmarshalXML(r, doc, wrapper)) {
    (void)r.String();
    std::string out;
    (void)xu::BuildXML(*kez::protocol::shape::CopyOf(r), out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  Decode<testxml::ListObjectsOutput>(doc, "");
  Decode<testxml::GetBucketAclOutput>(doc, "");
  Decode<testxml::Settings>(doc, "");
  Decode<testxml::Scalars>(doc, "");
  Decode<testxml::GetSettingsOutput>(doc, "");
  Decode<testquery::CreateUserOutput>(doc, "CreateUserResult");
  Decode<testkuvo::DescribeInstancesOutput>(doc, "");
  ErrorDoc e;
  kez::platform::BytesReader body{std::string(doc)};
  (void)xu::UnmarshalXMLError(e, body);
  return 0;
}
