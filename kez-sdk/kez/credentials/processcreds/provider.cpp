#include "kez-sdk/kez/credentials/processcreds/provider.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/process/process.h"
#include "base/strings/strings.h"
#include "kez-sdk/kez/credentials/document.h"

namespace kez::credentials::processcreds {
namespace {

constexpr const char* kExecutionError = "ProcessProviderExecutionError";
// How much of the command's standard error a failure carries.
constexpr size_t kStderrBound = 1024;

struct Response {
  int64_t Version = 0;
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;
  std::optional<platform::WallTime> Expiration;
};

base::Result<Response> Decode(const std::string& text) {
  Response resp;
  auto st = DecodeObject(text, DocumentExtent::Whole, [&](base::jsonio::Reader& r, const nlohmann::json& j) {
    r.Int(j, "Version", resp.Version);
    r.Text(j, "AccessKeyId", resp.AccessKeyID);
    r.Text(j, "SecretAccessKey", resp.SecretAccessKey);
    r.Text(j, "SessionToken", resp.SessionToken);
    ReadTime(r, j, "Expiration", resp.Expiration);
  });
  if (!st) return std::unexpected(st.error());
  return resp;
}

RetrieveResult Fail(kezerr::Err err) { return {Value{"", "", "", ProviderName}, std::move(err)}; }

// What the reader threads and the waiter of one run share.
struct Run {
  std::mutex mu;
  std::condition_variable cv;
  std::string out;     // guarded by mu
  std::string errText;  // guarded by mu; the first kStderrBound bytes of standard error
  bool limitReached = false;
  bool exited = false;
  base::process::ExitStatus status;
};

std::string ExitText(const base::process::ExitStatus& st) {
  if (st.Exited) return "exit status " + std::to_string(st.Code);
  return "terminated by signal " + std::to_string(st.Signal);
}

}  // namespace

std::pair<std::string, kezerr::Err> ProcessProvider::ExecuteCredentialProcess() {
  if (!originalCommand_) originalCommand_ = Command;
  // Checked on every run so an empty command never reaches the shell.
  if (originalCommand_->empty() || base::strings::TrimSpace((*originalCommand_)[0]).empty()) {
    return {"", kezerr::New(kExecutionError, "failed to prepare command: command must not be empty", nullptr)};
  }

  auto run = std::make_shared<Run>();
  const size_t limit = MaxBufSize > 0 ? static_cast<size_t>(MaxBufSize) : 0;
  run->limitReached = limit == 0;

  base::process::SpawnOptions o;
  o.Args = {"-c"};
  o.Args.insert(o.Args.end(), originalCommand_->begin(), originalCommand_->end());
  o.Stdout.Mode = base::process::OutputMode::Chunks;
  o.Stdout.Sink = [run, limit](std::string_view data) {
    std::lock_guard<std::mutex> g(run->mu);
    if (run->limitReached) return;
    run->out.append(data.substr(0, limit - run->out.size()));
    if (run->out.size() >= limit) {
      run->limitReached = true;
      run->cv.notify_all();
    }
  };
  // Diagnostics still reach the user's terminal; the start of them also
  // goes into the error of a failed run.
  o.Stderr.Mode = base::process::OutputMode::Chunks;
  o.Stderr.Sink = [run](std::string_view data) {
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, data.data(), data.size());
    std::lock_guard<std::mutex> g(run->mu);
    if (run->errText.size() < kStderrBound) run->errText.append(data.substr(0, kStderrBound - run->errText.size()));
  };

  auto sh = base::process::FindExecutable("sh");
  if (!sh) {
    return {"", kezerr::NewBatchError(kExecutionError, "error in credential_process",
                                      {kezerr::Plain("sh: not found on the search path")})};
  }
  o.Program = *sh;
  auto spawned = base::process::Process::Spawn(std::move(o));
  if (!spawned) {
    return {"", kezerr::NewBatchError(kExecutionError, "error in credential_process",
                                      {kezerr::Plain(spawned.error().What())})};
  }
  std::unique_ptr<base::process::Process> proc = std::move(*spawned);
  std::thread runner([run, p = proc.get()] {
    auto st = p->Wait();
    std::lock_guard<std::mutex> g(run->mu);
    run->status = st;
    run->exited = true;
    run->cv.notify_all();
  });

  std::unique_lock<std::mutex> lk(run->mu);
  const bool ended = run->cv.wait_for(lk, std::min(Timeout, std::chrono::nanoseconds(std::chrono::hours(24 * 365))),
                                      [&] { return run->exited || run->limitReached; });
  const bool exited = run->exited;
  lk.unlock();
  // A command left running is of no further use: it goes with its group.
  if (!exited) (void)proc->KillGroup(SIGKILL);
  runner.join();

  std::lock_guard<std::mutex> g(run->mu);
  if (!ended) return {"", kezerr::NewBatchError(kExecutionError, "credential process timed out", {})};
  if (exited && !(run->status.Exited && run->status.Code == 0)) {
    std::vector<kezerr::Err> causes{kezerr::Plain(ExitText(run->status))};
    if (auto text = base::strings::TrimSpace(run->errText); !text.empty()) {
      causes.push_back(kezerr::Plain("standard error of the command: " + std::string(text)));
    }
    return {"", kezerr::NewBatchError(kExecutionError, "error in credential_process", std::move(causes))};
  }
  return {std::move(run->out), nullptr};
}

RetrieveResult ProcessProvider::Retrieve() {
  auto [out, err] = ExecuteCredentialProcess();
  if (err) return Fail(err);

  auto resp = Decode(out);
  if (!resp) {
    return Fail(kezerr::New("ProcessProviderParseError", "parse failed of credential_process output",
                            kezerr::Plain(resp.error().What())));
  }
  if (resp->Version != 1) {
    return Fail(kezerr::New("ProcessProviderVersionError", "wrong version in process output (not 1)", nullptr));
  }
  if (resp->AccessKeyID.empty()) {
    return Fail(kezerr::New("ProcessProviderRequiredError", "missing AccessKeyId in process output", nullptr));
  }
  if (resp->SecretAccessKey.empty()) {
    return Fail(kezerr::New("ProcessProviderRequiredError", "missing SecretAccessKey in process output", nullptr));
  }

  staticCreds_ = !resp->Expiration;
  if (resp->Expiration) Expiry.SetExpiration(*resp->Expiration, ExpiryWindow);
  return {Value{resp->AccessKeyID, resp->SecretAccessKey, resp->SessionToken, ProviderName}, nullptr};
}

std::shared_ptr<ProcessProvider> NewProvider(std::string command, const std::vector<Option>& options) {
  auto p = std::make_shared<ProcessProvider>();
  p->Command = {std::move(command)};
  for (const auto& o : options) o(*p);
  return p;
}

CredentialsPtr NewCredentials(std::string command, const std::vector<Option>& options) {
  return credentials::NewCredentials(NewProvider(std::move(command), options));
}

}  // namespace kez::credentials::processcreds
