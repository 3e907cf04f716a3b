#include "vytrig/vytContextExtensions/parameter_store_extension.h"

namespace vytrig::vytContextExtensions {
namespace {

class ParameterStoreExtension : public vytContext::ContextExtension {
 public:
  explicit ParameterStoreExtension(std::shared_ptr<TavvAPI> tavv) : tavv_(std::move(tavv)) {}

  base::Result<nlohmann::json> Lookup(std::string_view path) override {
    if (!tavv_) return base::Fail("unexpected return from Tavv api");
    GetParameterInput in;
    in.Name = std::string(path);
    in.WithDecryption = true;
    auto out = tavv_->GetParameter(in);
    if (!out) return std::unexpected(out.error());
    if (!out->Parameter || !out->Parameter->Type || !out->Parameter->Value)
      return base::Fail("unexpected return from Tavv api");
    return nlohmann::json(*out->Parameter->Value);
  }

  std::string Prefix() const override { return kParameterStorePrefix; }

 private:
  std::shared_ptr<TavvAPI> tavv_;
};

}  // namespace

std::shared_ptr<vytContext::ContextExtension> NewParameterStoreExtension(std::shared_ptr<TavvAPI> tavv) {
  return std::make_shared<ParameterStoreExtension>(std::move(tavv));
}

}  // namespace vytrig::vytContextExtensions
