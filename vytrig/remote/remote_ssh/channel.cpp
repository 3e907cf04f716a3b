#include "vytrig/remote/remote_ssh/channel.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <thread>

namespace vytrig::remote::remote_ssh::detail {

namespace {

Channel& Of(void* userdata) { return *static_cast<Channel*>(userdata); }

int OnData(ssh_session, ssh_channel, void*, uint32_t, int, void* userdata) {
  Of(userdata).core->Bump();
  return 0;  // the data stays in the library's buffer for Read
}
void OnEof(ssh_session, ssh_channel, void* userdata) { Of(userdata).core->Bump(); }
void OnClose(ssh_session, ssh_channel, void* userdata) {
  Of(userdata).remoteClosed = true;
  Of(userdata).core->Bump();
}
void OnExitStatus(ssh_session, ssh_channel, int status, void* userdata) {
  Of(userdata).exitStatus = status;
  Of(userdata).core->Bump();
}
void OnExitSignal(ssh_session, ssh_channel, const char* signal, int, const char*, const char*, void* userdata) {
  Of(userdata).exitSignal = signal ? signal : "";
  Of(userdata).core->Bump();
}
int OnWindow(ssh_session, ssh_channel, uint32_t, void* userdata) {
  Of(userdata).core->Bump();
  return 0;
}

}  // namespace

void HookEvents(Channel& c) {
  c.callbacks.userdata = &c;
  c.callbacks.channel_data_function = OnData;
  c.callbacks.channel_eof_function = OnEof;
  c.callbacks.channel_close_function = OnClose;
  c.callbacks.channel_exit_status_function = OnExitStatus;
  c.callbacks.channel_exit_signal_function = OnExitSignal;
  c.callbacks.channel_write_wontblock_function = OnWindow;
  ssh_callbacks_init(&c.callbacks);
  ssh_add_channel_callbacks(c.ch, &c.callbacks);
}

int SignalNumber(const std::string& name) {
  static const std::map<std::string, int> numbers = {
      {"HUP", 1},   {"INT", 2},   {"QUIT", 3},  {"ILL", 4},   {"TRAP", 5},  {"ABRT", 6},  {"BUS", 7},  {"FPE", 8},
      {"KILL", 9},  {"USR1", 10}, {"SEGV", 11}, {"USR2", 12}, {"PIPE", 13}, {"ALRM", 14}, {"TERM", 15}};
  auto it = numbers.find(name);
  return it == numbers.end() ? 0 : it->second;
}

Channel::~Channel() {
  if (ch == nullptr) return;
  (void)core->Run(
      [this](ssh_session) -> base::Status {
        if (!localClosed && ssh_is_connected(ssh_channel_get_session(ch)) && ssh_channel_is_open(ch)) {
          ssh_channel_close(ch);
        }
        // The library keeps a channel the server has not closed yet; its
        // later events must not reach this object.
        ssh_remove_channel_callbacks(ch, &callbacks);
        ssh_channel_free(ch);
        ch = nullptr;
        return {};
      },
      true);
}

base::Status Channel::Make(ssh_session session) {
  ch = ssh_channel_new(session);
  if (ch == nullptr) return base::Fail(LibraryError(session, "the SSH library could not make a channel"));
  HookEvents(*this);
  return {};
}

base::Result<std::size_t> Channel::Read(std::span<char> buf, bool isStderr) {
  std::size_t got = 0;
  uint32_t want = static_cast<uint32_t>(std::min<std::size_t>(buf.size(), INT_MAX));
  auto s = core->Await([&](ssh_session session) -> base::Result<bool> {
    int n = ssh_channel_read_nonblocking(ch, buf.data(), want, isStderr ? 1 : 0);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (n == SSH_EOF || localClosed || remoteClosed || ssh_channel_is_closed(ch)) return true;
    if (n == SSH_ERROR) return base::Fail(LibraryError(session, "reading from the session failed"));
    return false;
  });
  if (!s) return std::unexpected(s.error());
  return got;
}

base::Status Channel::Write(std::string_view data) {
  return core->Await([&](ssh_session session) -> base::Result<bool> {
    while (!data.empty()) {
      if (localClosed || eofSent) return base::Fail("the session's input is closed");
      if (remoteClosed || ssh_channel_is_closed(ch)) return base::Fail("the remote side closed the session");
      uint32_t room = ssh_channel_window_size(ch);
      if (room == 0) return false;
      uint32_t n = static_cast<uint32_t>(std::min<std::size_t>({data.size(), room, 65536}));
      int wrote = ssh_channel_write(ch, data.data(), n);
      if (wrote < 0) return base::Fail(LibraryError(session, "writing to the session failed"));
      data.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  });
}

base::Status Channel::SendEof() {
  return core->Run([this](ssh_session session) -> base::Status {
    if (eofSent || localClosed || remoteClosed) return {};
    eofSent = true;
    if (ssh_channel_send_eof(ch) != SSH_OK) return base::Fail(LibraryError(session, "ending the input failed"));
    return {};
  });
}

base::Status Channel::Close() {
  return core->Run(
      [this](ssh_session session) -> base::Status {
        if (localClosed) return {};
        localClosed = true;
        if (!ssh_is_connected(session) || !ssh_channel_is_open(ch)) return {};
        if (ssh_channel_close(ch) != SSH_OK) return base::Fail(LibraryError(session, "closing the session failed"));
        return {};
      },
      true);
}

namespace {

class channelReader : public Reader {
 public:
  channelReader(std::shared_ptr<Channel> c, bool isStderr) : c_(std::move(c)), stderr_(isStderr) {}
  base::Result<std::size_t> Read(std::span<char> buf) override { return c_->Read(buf, stderr_); }

 private:
  std::shared_ptr<Channel> c_;
  bool stderr_;
};

class channelWriter : public Writer {
 public:
  explicit channelWriter(std::shared_ptr<Channel> c) : c_(std::move(c)) {}
  base::Status Write(std::string_view data) override { return c_->Write(data); }
  base::Status Close() override { return c_->SendEof(); }

 private:
  std::shared_ptr<Channel> c_;
};

class remoteSession : public Session {
 public:
  explicit remoteSession(std::shared_ptr<Channel> c) : c_(std::move(c)) {}
  ~remoteSession() override {
    (void)c_->Close();
    if (stdinCopier_.joinable()) stdinCopier_.join();
  }

  base::Status Close() override { return c_->Close(); }

  void SetStdin(std::shared_ptr<Reader> in) override {
    std::lock_guard lock(mu_);
    stdin_ = std::move(in);
  }

  base::Status Setenv(const std::string& name, const std::string& value) override {
    return c_->core->Run([&](ssh_session session) -> base::Status {
      if (ssh_channel_request_env(c_->ch, name.c_str(), value.c_str()) != SSH_OK) {
        return base::Fail(LibraryError(session, "the server refused the variable"));
      }
      return {};
    });
  }

  base::Status Shell() override {
    return StartWith([](ssh_channel ch) { return ssh_channel_request_shell(ch); });
  }

  base::Status Signal(const std::string& signal) override {
    return c_->core->Run([&](ssh_session session) -> base::Status {
      if (c_->localClosed) return base::Fail("the session is closed");
      if (ssh_channel_request_send_signal(c_->ch, signal.c_str()) != SSH_OK) {
        return base::Fail(LibraryError(session, "sending the signal failed"));
      }
      return {};
    });
  }

  base::Status Start(const std::string& command) override {
    return StartWith([&](ssh_channel ch) { return ssh_channel_request_exec(ch, command.c_str()); });
  }

  base::Result<std::shared_ptr<Reader>> StderrPipe() override { return Pipe(stderrTaken_, true, "error"); }
  base::Result<std::shared_ptr<Reader>> StdoutPipe() override { return Pipe(stdoutTaken_, false, "output"); }

  base::Result<std::shared_ptr<Writer>> StdinPipe() override {
    std::lock_guard lock(mu_);
    if (started_) return base::Fail("the command has already started");
    if (stdin_ || stdinTaken_) return base::Fail("the standard input is already taken");
    stdinTaken_ = true;
    return std::make_shared<channelWriter>(c_);
  }

  WaitResult Wait() override {
    auto waited = c_->core->Await([&](ssh_session) -> base::Result<bool> {
      return c_->remoteClosed || c_->localClosed || ssh_channel_is_closed(c_->ch);
    });
    {
      std::lock_guard lock(mu_);
      if (stdinCopier_.joinable()) stdinCopier_.join();
    }
    if (!waited) return std::unexpected(WaitError{std::nullopt, waited.error()});
    std::optional<int> status;
    std::string signal;
    bool remoteClosed = false;
    (void)c_->core->Run(
        [&](ssh_session) -> base::Status {
          status = c_->exitStatus;
          signal = c_->exitSignal;
          remoteClosed = c_->remoteClosed || !c_->localClosed;
          return {};
        },
        true);
    if (status) {
      if (*status == 0) return {};
      return std::unexpected(
          WaitError{*status, base::Error("the remote command exited with status " + std::to_string(*status))});
    }
    if (!signal.empty()) {
      return std::unexpected(
          WaitError{128 + SignalNumber(signal), base::Error("the remote command was ended by signal " + signal)});
    }
    if (!remoteClosed) {
      return std::unexpected(WaitError{std::nullopt, base::Error("the session was closed before the command ended")});
    }
    return std::unexpected(
        WaitError{std::nullopt, base::Error("the remote command ended without reporting an exit status")});
  }

 private:
  base::Status StartWith(const std::function<int(ssh_channel)>& request) {
    std::lock_guard lock(mu_);
    if (started_) return base::Fail("the session has already started a command");
    auto s = c_->core->Run([&](ssh_session session) -> base::Status {
      if (c_->localClosed) return base::Fail("the session is closed");
      if (request(c_->ch) != SSH_OK) return base::Fail(LibraryError(session, "the server refused to start it"));
      return {};
    });
    if (!s) return s;
    started_ = true;
    if (stdinTaken_) return {};
    // Without a source the command's input ends at once.
    std::shared_ptr<Reader> in = stdin_ ? stdin_ : StringReader("");
    stdinCopier_ = std::thread([c = c_, in] {
      char buf[32768];
      for (;;) {
        auto n = in->Read(buf);
        if (!n || *n == 0) break;
        if (!c->Write(std::string_view(buf, *n))) return;
      }
      (void)c->SendEof();
    });
    return {};
  }

  base::Result<std::shared_ptr<Reader>> Pipe(bool& taken, bool isStderr, const char* what) {
    std::lock_guard lock(mu_);
    if (started_) return base::Fail("the command has already started");
    if (taken) return base::Fail(std::string("the standard ") + what + " is already taken");
    taken = true;
    return std::make_shared<channelReader>(c_, isStderr);
  }

  std::shared_ptr<Channel> c_;
  std::mutex mu_;  // guards what follows
  bool started_ = false;
  bool stdoutTaken_ = false;
  bool stderrTaken_ = false;
  bool stdinTaken_ = false;
  std::shared_ptr<Reader> stdin_;
  std::thread stdinCopier_;  // feeds stdin_ once the command started
};

}  // namespace

std::shared_ptr<Session> NewRemoteSession(std::shared_ptr<Channel> channel) {
  return std::make_shared<remoteSession>(std::move(channel));
}

}  // namespace vytrig::remote::remote_ssh::detail
