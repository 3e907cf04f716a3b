// Download of a test-suite archive and its installation into the tests
// folder. The archive is unpacked into a fresh folder beside the suites and
// moved into place only when it unpacked whole, so that a download cut
// short, a corrupt archive or a full disk leaves the tests folder as it was.
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/result/sys_error.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/file_ops.h"
#include "vytrig/updater/untar.h"
#include "vytrig/updater/updater.h"

namespace vytrig::updater {
namespace {

namespace fs = std::filesystem;

class DefaultHttpClient : public HttpClient {
 public:
  DefaultHttpClient() : client_(std::make_shared<kez::transport::CurlClient>()) {
    // The archive is code the runner will start: it never comes over a
    // plain connection, not even through a redirect.
    client_->SetHandleSetup([](void* handle) {
      curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    });
  }

  base::Result<kez::transport::ResponsePtr> Get(const std::string& url) override {
    auto [parsed, parseErr] = kez::transport::ParseURL(url);
    if (parseErr) return base::Fail(parseErr->What());
    kez::transport::HTTPRequest req;
    req.Method = "GET";
    req.Url = parsed;
    auto [response, err] = client_->Do(req, true);
    if (err) {
      if (response && response->Body) {
        if (auto* closer = kez::platform::AsCloser(response->Body.get())) (void)closer->Close();
      }
      return base::Fail(err->What());
    }
    return response;
  }

 private:
  std::shared_ptr<kez::transport::CurlClient> client_;
};

bool HttpsOrLoopback(const std::string& url) {
  return url.rfind("https://", 0) == 0 || buildconfigurations::IsLoopbackUrl(url);
}

// Moves the unpacked suite into its place. A folder already there (an
// earlier, incomplete copy) is replaced whole, so the installed suite holds
// exactly what the archive holds.
base::Status Install(const std::string& unpacked, const std::string& target, const std::string& scratch) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return base::Fail(base::SysError("stat", target, errno));
    if (::rename(unpacked.c_str(), target.c_str()) != 0) {
      return base::Fail(base::SysError("rename", unpacked + " " + target, errno));
    }
    return {};
  }
  const std::string replaced = scratch + "/replaced";
  if (::rename(target.c_str(), replaced.c_str()) != 0) {
    return base::Fail(base::SysError("rename", target + " " + replaced, errno));
  }
  if (::rename(unpacked.c_str(), target.c_str()) != 0) {
    int err = errno;
    (void)::rename(replaced.c_str(), target.c_str());
    return base::Fail(base::SysError("rename", unpacked + " " + target, err));
  }
  return {};
}

}  // namespace

std::shared_ptr<HttpClient> NewDefaultHttpClient() { return std::make_shared<DefaultHttpClient>(); }

TestSuiteUpdaterUtils::TestSuiteUpdaterUtils(std::shared_ptr<HttpClient> client)
    : Client(std::move(client)), ConfigFileGenerator(std::make_shared<GenerateConfigFileFromTemplateStruct>()) {}

base::Status TestSuiteUpdaterUtils::DownloadFile(const std::string& filepath, const std::string& url) {
  auto response = Client->Get(url);
  if (!response) return base::Fail(response.error());
  kez::platform::ReaderPtr body = (*response)->Body;
  auto closeBody = [&] {
    if (auto* closer = body ? kez::platform::AsCloser(body.get()) : nullptr) (void)closer->Close();
  };
  int fd = ::open(filepath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    closeBody();
    return base::Fail(base::SysError("open", filepath, err));
  }
  base::Status copied;
  char buf[64 * 1024];
  while (body && copied) {
    auto r = body->Read(buf, sizeof buf);
    size_t done = 0;
    while (done < r.n && copied) {
      ssize_t w = ::write(fd, buf + done, r.n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) copied = base::Fail(base::SysError("write", filepath, errno));
      else done += static_cast<size_t>(w);
    }
    if (r.err) copied = base::Fail(r.err->What());
    if (r.n == 0 && !r.err) break;
  }
  closeBody();
  if (::close(fd) != 0 && copied) copied = base::Fail(base::SysError("close", filepath, errno));
  return copied;
}

base::Status TestSuiteUpdaterUtils::DownloadTestSuite(const std::string& latestTestSuite,
                                                      const std::string& downloadURL) {
  auto log = logger::Default();
  if (downloadURL.empty()) return base::Fail("no download URL provided");
  auto exe = getCurrentWorkingDir();
  if (!exe) return base::Fail(exe.error());
  const std::string tests = base::exepath::Clean(*exe + "/../tests");
  if (!IsPlainFolderName(latestTestSuite)) {
    return base::Fail(fmt::format("the test suite \"{}\" cannot be installed: its folder would not lie directly in {}",
                                  latestTestSuite, tests));
  }
  if (!HttpsOrLoopback(downloadURL)) {
    return base::Fail(fmt::format("the test suite is downloaded over https only, not from \"{}\"", downloadURL));
  }
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return base::Fail(fmt::format("failed to create temp directory with error : {}", ec.message()));
  auto download = ScratchDir::Make(tmp.string(), "vytrig-test-suite-");
  if (!download) {
    return base::Fail(fmt::format("failed to create temp directory with error : {}", download.error().What()));
  }
  const std::string archivePath = download->Path() + "/tests.tar.gz";
  const std::string suiteFolder = tests + "/" + latestTestSuite;

  log->Info(fmt::format("Downloading latest test suite {} ...", latestTestSuite));
  if (auto st = DownloadFile(archivePath, downloadURL); !st) {
    return base::Fail(fmt::format("latest test suite download failed with error : {}", st.error().What()));
  }
  log->Info("Test suite download completed. Extracting the test suite into \"tests\" directory.");

  // The folder name holds no "_", so the suite repository never takes a
  // folder left by a killed runner for a suite.
  auto unpack = ScratchDir::Make(tests, ".vytrig-unpack-");
  if (!unpack) {
    return base::Fail(fmt::format("failed to create temp directory with error : {}", unpack.error().What()));
  }
  base::Status installed = Untar(unpack->Path(), archivePath, latestTestSuite);
  const std::string unpacked = unpack->Path() + "/" + latestTestSuite;
  struct stat st {};
  if (installed && (::lstat(unpacked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    installed = base::Fail(fmt::format("the archive holds no folder {}", latestTestSuite));
  }
  if (installed) installed = Install(unpacked, suiteFolder, unpack->Path());
  if (!installed) {
    log->Info(fmt::format("Extracting downloaded latest test suite failed with error : {}", installed.error().What()));
    log->Info(fmt::format("Hence cleaning up downloaded test suite at temporary folder : {}", unpack->Path()));
    const std::string where = unpack->Path();
    if (auto removeErr = unpack->Remove()) {
      log->Info(fmt::format("Deleting incomplete test suite in {} folder failed with error {}", where,
                            removeErr.message()));
    }
    return installed;
  }
  log->Info(fmt::format("Download and extraction of latest test suite {} completed successfully", latestTestSuite));
  log->Info(fmt::format("Latest test suite is available at {}", suiteFolder));
  return {};
}

}  // namespace vytrig::updater
