#include "vytrig/vytContextExtensions/sdk_tavv_client.h"

#include "kez-sdk/service/tavv/tavv.h"

namespace vytrig::vytContextExtensions {
namespace {

class SdkTavvClient final : public TavvAPI {
 public:
  explicit SdkTavvClient(std::shared_ptr<tavviface::TavvAPI> client) : client_(std::move(client)) {}

  base::Result<GetParameterOutput> GetParameter(const GetParameterInput& input) override {
    auto in = std::make_shared<tavv::GetParameterInput>();
    in->Name = input.Name;
    in->WithDecryption = input.WithDecryption;
    auto [out, err] = client_->GetParameter(in);
    if (err) return base::Fail(err->What());
    GetParameterOutput got;
    if (out && out->Parameter) {
      const auto& p = *out->Parameter;
      got.Parameter = Parameter{p.Name, p.Type, p.Value};
    }
    return got;
  }

 private:
  std::shared_ptr<tavviface::TavvAPI> client_;
};

}  // namespace

std::shared_ptr<TavvAPI> NewSdkTavvClient(std::shared_ptr<tavviface::TavvAPI> client) {
  return std::make_shared<SdkTavvClient>(std::move(client));
}

}  // namespace vytrig::vytContextExtensions
