#include "tests/support/fakedocker/fake_docker.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

namespace tests::support::fakedocker {

namespace {

// @ROOT@ and @LOG@ are replaced by the fixture's folders.
constexpr const char* kScript = R"SH(#!/bin/sh
root='@ROOT@'
log='@LOG@'
{
  for a in "$@"; do printf '[%s]' "$a"; done
  echo
} >>"$log"
no_container() {
  echo "Error response from daemon: No such container: $1" >&2
  exit 1
}
sub=$1
shift
case $sub in
exec)
  user='' envfile=''
  while :; do
    case $1 in
      --user) user=$2; shift 2 ;;
      --env-file) envfile=$2; shift 2 ;;
      --interactive) shift; break ;;
      *) echo "unknown flag: $1" >&2; exit 125 ;;
    esac
  done
  id=$1
  [ -d "$root/$id" ] || no_container "$id"
  [ "$2" = sh ] && [ "$3" = -c ] || { echo "expected sh -c" >&2; exit 125; }
  if [ -n "$envfile" ]; then
    echo "env-file-mode=$(stat -c %a "$envfile")" >>"$log"
    while IFS= read -r line; do
      echo "$line" >>"$log"
      case $line in '#'*|'') continue ;; esac
      export "$line"
    done <"$envfile"
  fi
  [ -n "$user" ] && export CONTAINER_USER="$user"
  cd "$root/$id" || exit 126
  exec sh -c "$4"
  ;;
cp)
  id=${2%%:*}
  [ -d "$root/$id" ] || no_container "$id"
  exec cp -R "$1" "$root/$id/${2#*:}"
  ;;
*)
  echo "unknown command: $sub" >&2
  exit 125
  ;;
esac
)SH";

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
  return s;
}

}  // namespace

FakeDocker::FakeDocker() {
  std::string script = Replace(Replace(kScript, "@ROOT@", dir_ / "containers"), "@LOG@", dir_ / "calls.log");
  std::string tool = dir_.Write("bin/docker", script);
  ::chmod(tool.c_str(), 0755);
  dir_.Write("calls.log", "");
  std::filesystem::create_directories(dir_ / "containers");
  if (const char* p = ::getenv("PATH")) {
    hadPath_ = true;
    savedPath_ = p;
  }
  std::string path = dir_ / "bin";
  if (hadPath_) path += ":" + savedPath_;
  ::setenv("PATH", path.c_str(), 1);
}

FakeDocker::~FakeDocker() {
  if (hadPath_) {
    ::setenv("PATH", savedPath_.c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
}

std::string FakeDocker::AddContainer(const std::string& id) {
  std::filesystem::create_directories(ContainerRoot(id));
  return ContainerRoot(id);
}

std::string FakeDocker::ContainerRoot(const std::string& id) const { return dir_ / ("containers/" + id); }

std::vector<std::string> FakeDocker::Calls() const {
  std::istringstream in(base::testing::ReadFile(dir_ / "calls.log"));
  std::vector<std::string> calls;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      calls.push_back(line);
    } else if (!calls.empty()) {
      calls.back() += "\n" + line;
    }
  }
  return calls;
}

}  // namespace tests::support::fakedocker
