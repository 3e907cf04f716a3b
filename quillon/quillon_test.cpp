// Runs the real quillon program on fixture files and checks what it prints on
// each stream and how it exits.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "quillon/command_line.h"

using quillon::ParseResult;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

// Starts the program with args in cwd, collects both streams until it exits.
Outcome RunQuillon(const std::vector<std::string>& args, const std::string& cwd = "") {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string prog = QUILLON_PROGRAM;
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Outcome o;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&o.out, &o.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 10000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::string Fixture(const std::string& name) { return std::string(QUILLON_FIXTURES) + "/" + name; }

struct FileCase {
  const char* name;
  const char* file;
  int status;
  const char* out;  // exact standard output, or nullptr to check only its shape
};

class QuillonFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(QuillonFiles, PrintsVersionOrOneLineError) {
  const FileCase& c = GetParam();
  Outcome o = RunQuillon({"-userdata-configfile", Fixture(c.file)});
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.err, "");
  if (c.out != nullptr) {
    EXPECT_EQ(o.out, c.out);
  } else {
    ASSERT_FALSE(o.out.empty());
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;  // one line
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, QuillonFiles,
    ::testing::Values(FileCase{"Valid", "valid.json", 0, "3.1.0\n"},
                      FileCase{"BlanksKept", "blanks.json", 0, " 1.0 \n"},
                      FileCase{"EmptyText", "empty_version.json", 0, "\n"},
                      FileCase{"DuplicateKeyLastWins", "duplicate_key.json", 0, "2.0\n"},
                      FileCase{"MissingField", "missing_field.json", 1, nullptr},
                      FileCase{"NumberValue", "number_version.json", 1, nullptr},
                      FileCase{"ListValue", "list_version.json", 1, nullptr},
                      FileCase{"NullValue", "null_version.json", 1, nullptr},
                      FileCase{"TopLevelNull", "null.json", 1, nullptr},
                      FileCase{"TopLevelArray", "array.json", 1, nullptr},
                      FileCase{"Malformed", "malformed.json", 1, nullptr},
                      FileCase{"EmptyFile", "empty.json", 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Quillon, MissingKeyMessageNamesTheKey) {
  for (const char* f : {"missing_field.json", "number_version.json", "null_version.json", "null.json"}) {
    Outcome o = RunQuillon({"-userdata-configfile", Fixture(f)});
    EXPECT_NE(o.out.find("\"zelkosVersion\""), std::string::npos) << f << ": " << o.out;
  }
}

TEST(Quillon, JsonErrorsComeFromTheReader) {
  Outcome empty = RunQuillon({"-userdata-configfile", Fixture("empty.json")});
  EXPECT_NE(empty.out.find("unexpected end of input"), std::string::npos) << empty.out;
  Outcome malformed = RunQuillon({"-userdata-configfile", Fixture("malformed.json")});
  EXPECT_NE(malformed.out.find("parse error"), std::string::npos) << malformed.out;
}

TEST(Quillon, MissingFileReportsOpenErrorOnStdout) {
  std::string path = Fixture("no-such-file.json");
  Outcome o = RunQuillon({"-userdata-configfile", path});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "open " + path + ": No such file or directory\n");
  EXPECT_EQ(o.err, "");
}

TEST(Quillon, DirectoryIsAReadError) {
  Outcome o = RunQuillon({"-userdata-configfile", QUILLON_FIXTURES});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, std::string("read ") + QUILLON_FIXTURES + ": Is a directory\n");
}

TEST(Quillon, OptionSpellings) {
  std::string file = Fixture("valid.json");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-userdata-configfile", file},
           {"--userdata-configfile", file},
           {"-userdata-configfile=" + file},
           {"--userdata-configfile=" + file},
           {"-userdata-configfile", file, "ignored", "-bogus"},
       }) {
    Outcome o = RunQuillon(args);
    EXPECT_EQ(o.status, 0) << args[0];
    EXPECT_EQ(o.out, "3.1.0\n") << args[0];
  }
}

TEST(Quillon, HelpGoesToStderrWithStatusZero) {
  for (const char* h : {"-h", "-help", "--help"}) {
    Outcome o = RunQuillon({h});
    EXPECT_EQ(o.status, 0) << h;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("-userdata-configfile string"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("path to user data config file"), std::string::npos) << o.err;
  }
}

TEST(Quillon, CommandLineErrorsExitTwoWithUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {{"-bogus"}, "flag provided but not defined: -bogus"},
           {{"-userdata-configfile"}, "flag needs an argument: -userdata-configfile"},
           {{"---x"}, "bad flag syntax: ---x"},
       }) {
    Outcome o = RunQuillon(c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind(c.message + "\n", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("Usage of "), std::string::npos) << o.err;
  }
}

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
  }
  base::testing::TempDir tmp_;
  fs::path root_;
};

TEST_F(TempTree, WithoutOptionReadsInstallationUserDataFromSuiteFolder) {
  fs::path suite = root_ / "tests" / "zlk_1.0" / "suite";
  fs::create_directories(suite);
  fs::create_directories(root_ / "configs");
  std::ofstream(root_ / "configs" / "userdata.json") << R"({"zelkosVersion": "202406.00"})";
  Outcome o = RunQuillon({}, suite.string());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "202406.00\n");
  // An empty value means the same default.
  Outcome empty = RunQuillon({"-userdata-configfile="}, suite.string());
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "202406.00\n");
}

TEST_F(TempTree, WithoutOptionOutsideAnInstallationFailsToOpen) {
  Outcome o = RunQuillon({}, root_.string());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "open ../../../configs/userdata.json: No such file or directory\n");
}

TEST(CommandLine, StopsAtFirstNonOption) {
  ParseResult r = quillon::ParseCommandLine({"x", "-userdata-configfile", "f"});
  EXPECT_EQ(r.Outcome, quillon::ParseOutcome::Ok);
  EXPECT_EQ(r.Values.UserDataConfigFile, "");
  ParseResult dd = quillon::ParseCommandLine({"--", "-bogus"});
  EXPECT_EQ(dd.Outcome, quillon::ParseOutcome::Ok);
  ParseResult later = quillon::ParseCommandLine({"-userdata-configfile", "a", "--userdata-configfile=b"});
  EXPECT_EQ(later.Values.UserDataConfigFile, "b");
}

}  // namespace
