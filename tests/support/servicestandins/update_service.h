// A loopback stand-in of the maker's update service for tests: GETs of
// "<base>/<endpoint>" get the answer set for that endpoint, else the next
// scripted reply of Server(), else 404 with a JSON refusal. Requests are
// recorded for the test to check. Every method may be called from any
// thread; the server's thread is joined when the stand-in goes away.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/scriptedhttp/scripted_server.h"

namespace tests::support::servicestandins {

class UpdateService {
 public:
  UpdateService();

  // "http://127.0.0.1:<port>/prod".
  std::string BaseUri() const { return server_.URL() + "/prod"; }
  scriptedhttp::ScriptedServer& Server() { return server_; }

  // Every later request of the endpoint ("latestvyt", "supportedversion",
  // ...) gets this answer.
  void Answer(const std::string& endpoint, scriptedhttp::Reply reply);
  void Answer(const std::string& endpoint, int status, std::string body) {
    Answer(endpoint, scriptedhttp::Reply::Status(status, std::move(body)));
  }

  std::vector<scriptedhttp::RecordedRequest> Requests() const { return server_.Requests(); }

 private:
  mutable std::mutex mu_;
  std::map<std::string, scriptedhttp::Reply> answers_;  // by path after the base
  scriptedhttp::ScriptedServer server_;  // last: its thread reads answers_
};

}  // namespace tests::support::servicestandins
