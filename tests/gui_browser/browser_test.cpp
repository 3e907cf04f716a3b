// The browser application in headless Chromium against a real
// karrowind-gui, the real runner it starts and real websockets. The pages
// are driven by browser_test.mjs (playwright-core); screenshots of each
// page are kept in the build tree. Skips only when Chromium, node or the
// front end's npm packages are not there.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/process/process.h"
#include "tests/support/guiinstall/gui_install.h"
#include "tests/support/pty/pty_pair.h"

namespace karrowind::testing {
namespace {

// Why the browser test cannot run here, or nothing.
std::optional<std::string> Unavailable() {
  if (::access("/usr/bin/chromium", X_OK) != 0) return "Chromium (/usr/bin/chromium) is not installed";
  if (!base::process::FindExecutable("node")) return "node is not installed";
  if (!std::filesystem::exists(FRONTEND_DIR "/node_modules/playwright-core/package.json")) {
    return "playwright-core is not installed in " FRONTEND_DIR "/node_modules";
  }
  return std::nullopt;
}

struct ScriptRun {
  int code = -1;
  std::string out;
};

ScriptRun RunScript(GuiInstallation& gui, const std::string& scenario, std::uint16_t port,
                    const std::vector<std::string>& extra) {
  base::process::SpawnOptions o;
  o.Program = *base::process::FindExecutable("node");
  o.Args = {BROWSER_SCRIPT};
  auto env = base::process::CurrentEnvironment();
  env.insert(env.end(), {"SCENARIO=" + scenario, "GUI_URL=http://localhost:" + std::to_string(port),
                         "FRONTEND_DIR=" FRONTEND_DIR, "SCREENSHOT_DIR=" SCREENSHOT_DIR,
                         "GUI_PID=" + std::to_string(gui.Pid()), "GUI_BIN=" + gui.Root() + "/bin/karrowind-gui",
                         "PATH=" + gui.StubDir() + ":/usr/bin:/bin", "TMPDIR=" + gui.Inst().TmpDir(),
                         "VYT_LOOPBACK_METRICS_URL=" + gui.Inst().MetricsService().Url(),
                         "VYT_LOOPBACK_UPDATE_SERVICE_URI=" + gui.Inst().UpdateService().BaseUri()});
  env.insert(env.end(), extra.begin(), extra.end());
  o.Environment = base::process::MergeEnvironment(env);
  ScriptRun run;
  o.Stdout.Mode = base::process::OutputMode::Lines;
  o.Stdout.Sink = [&](std::string_view l) { run.out += std::string(l) + "\n"; };
  o.Stderr.Mode = base::process::OutputMode::Lines;
  o.Stderr.Sink = [&](std::string_view l) { run.out += std::string(l) + "\n"; };
  auto p = base::process::Process::Spawn(std::move(o));
  if (!p) return run;
  auto st = (*p)->Wait();
  run.code = st.Exited ? st.Code : 128 + st.Signal;
  return run;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = Unavailable()) GTEST_SKIP() << "browser test skipped: " << *why;
    gui.WriteStub("xdg-open", "#!/bin/sh\nexit 0\n");
  }
  std::uint16_t Start() {
    gui.Start();
    auto port = gui.WaitListening();
    EXPECT_TRUE(port) << gui.Err();
    return port.value_or(0);
  }
  GuiInstallation gui;
};

TEST_F(BrowserTest, WizardEditRunStopAndReconnect) {
  // The case prints for a while; once the runner is gone its next line
  // meets a closed pipe and it ends too.
  gui.InstallZlkSuite("#!/bin/sh\nfor i in $(seq 1 60); do echo \"hello line $i\"; sleep 0.5; done\n");
  auto serial = tests::support::pty::PtyPair::Open();
  ASSERT_TRUE(serial.has_value());
  std::string source = gui.Inst().TmpDir() + "/source";
  std::filesystem::create_directories(source);
  auto port = Start();
  ASSERT_NE(port, 0);
  auto run = RunScript(gui, "main", port, {"SERIAL_PORT=" + (*serial)->SlavePath(), "SOURCE_DIR=" + source});
  EXPECT_EQ(run.code, 0) << run.out << gui.Err();
  EXPECT_THAT(run.out, ::testing::HasSubstr("step ok: run-reconnected"));
  // The script ended the first GUI (and the one it started) when it got
  // that far; a failed script leaves it to this test.
  auto st = run.code == 0 ? gui.Wait() : gui.Signal(SIGKILL);
  EXPECT_TRUE(st.Exited && st.Code == 0);

  // What the wizard wrote is what the runner reads.
  auto device = base::testing::ReadFile(gui.Root() + "/configs/device.json");
  EXPECT_THAT(device, ::testing::HasSubstr("\"serialPort\": \"" + (*serial)->SlavePath() + "\""));
  EXPECT_THAT(base::testing::ReadFile(gui.Root() + "/configs/config.json"),
              ::testing::HasSubstr("\"kezRegion\": \"eu-central-1\""));
}

TEST_F(BrowserTest, ForceStopKillsARunnerThatIgnoresInterrupts) {
  gui.UseRunnerScript("#!/bin/sh\ntrap 'echo interrupt ignored' INT\necho ignoring interrupts\n"
                      "while :; do sleep 0.2; done\n");
  auto port = Start();
  ASSERT_NE(port, 0);
  auto run = RunScript(gui, "force", port, {});
  EXPECT_EQ(run.code, 0) << run.out << gui.Err();
  EXPECT_THAT(run.out, ::testing::HasSubstr("step ok: force-stopped"));
}

}  // namespace
}  // namespace karrowind::testing
