// Runs timed prompts on the relayed standard input, one per argument (the
// time-out in milliseconds), and prints each outcome on a line of its own.
#include <cstdio>
#include <cstdlib>

#include "vytrig/cliutils/cli_util.h"
#include "vytrig/cliutils/stdin_relay.h"

int main(int argc, char** argv) {
  int writer = vytrig::cliutils::GetPipeConnectedToStdin();
  if (writer < 0) return 2;
  vytrig::cliutils::CliUtil cli(vytrig::cliutils::NewLineReader(0));
  for (int i = 1; i < argc; ++i) {
    auto answer = cli.PromptUserToRespondWithinTimeout("Question " + std::to_string(i) + "?",
                                                       std::chrono::milliseconds(std::atoi(argv[i])), writer);
    if (answer) std::printf("ANSWER:[%s]\n", answer->c_str());
    else std::printf("ERROR:[%s]\n", answer.error().What().c_str());
    std::fflush(stdout);
  }
  return 0;
}
