#include "vytrig/common/httprest/body_scan.h"

#include <nlohmann/json.hpp>

namespace vytrig::common::httprest {
namespace {

// Tracks depth and the one member it wants; every other value is dropped
// as soon as it is read.
class Scanner : public nlohmann::json_sax<nlohmann::json> {
 public:
  BodyScan result;

  bool null() override {
    if (depth_ == 0) topIsObject_ = true;  // a null body decodes as an empty object
    return Scalar();
  }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool string(string_t& val) override {
    if (depth_ == 1 && wantSecret_) {
      result.Secret = std::move(val);
      secretNotText_ = false;
    }
    return Scalar();
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject_ = true;
    return Enter();
  }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool key(string_t& val) override {
    wantSecret_ = depth_ == 1 && val == "secret";
    if (wantSecret_) {
      result.Secret.reset();
      secretNotText_ = true;  // until its value turns out to be text
    }
    return true;
  }
  bool Decidable() const { return topIsObject_ && !secretNotText_; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool Scalar() {
    wantSecret_ = false;
    return true;
  }
  bool Enter() {
    wantSecret_ = false;
    if (++depth_ > kMaxBodyDepth) {
      result.TooDeep = true;
      return false;
    }
    return true;
  }
  bool Leave() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool wantSecret_ = false;
  bool topIsObject_ = false;
  bool secretNotText_ = false;
};

}  // namespace

BodyScan ScanBody(std::string_view body) {
  Scanner scanner;
  if (body.empty()) {
    scanner.result.WellFormed = true;
    scanner.result.SecretDecidable = true;
    return scanner.result;
  }
  scanner.result.WellFormed = nlohmann::json::sax_parse(body, &scanner);
  scanner.result.SecretDecidable = scanner.result.WellFormed && scanner.Decidable();
  return scanner.result;
}

}  // namespace vytrig::common::httprest
