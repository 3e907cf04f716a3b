#include "KarrowindLibs/kezutils/client_manager.h"

#include "kez-sdk/kez/session/session.h"
#include "kez-sdk/service/tavv/tavv.h"

namespace kezutils {
namespace {

class ClientManager final : public KezClientManager {
 public:
  explicit ClientManager(kez::session::SessionPtr sess) : sess_(std::move(sess)) {}

  std::shared_ptr<tavviface::TavvAPI> NewTavvClient() const override { return tavv::Tavv::New(*sess_); }

 private:
  kez::session::SessionPtr sess_;
};

}  // namespace

base::Result<std::shared_ptr<KezClientManager>> NewKezClientManagerUsingConfig(const kez::Config& cfg) {
  auto sess = kez::session::NewSession({cfg});
  if (!sess) return base::Fail(sess.error());
  return std::make_shared<ClientManager>(std::move(*sess));
}

}  // namespace kezutils
