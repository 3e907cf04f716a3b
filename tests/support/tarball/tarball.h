// Builds tar archives in memory for tests, entry by entry and byte for byte
// (names are written as given, so tests can make entries that climb out of
// their folder or links that point elsewhere), and compresses them with
// gzip. A Tarball is used by one thread at a time.
#pragma once

#include <string>

namespace tests::support::tarball {

std::string Gzip(const std::string& data);

class Tarball {
 public:
  Tarball& File(const std::string& name, const std::string& content, unsigned mode = 0644);
  Tarball& Dir(const std::string& name, unsigned mode = 0755);
  Tarball& Symlink(const std::string& name, const std::string& target);
  Tarball& Hardlink(const std::string& name, const std::string& target);
  Tarball& Fifo(const std::string& name);

  // The tar bytes with the two zero blocks that end an archive.
  std::string Tar() const;
  // Tar() compressed as one gzip member.
  std::string TarGz() const { return Gzip(Tar()); }

 private:
  void Entry(const std::string& name, char type, unsigned mode, const std::string& content,
             const std::string& link);
  std::string bytes_;
};

}  // namespace tests::support::tarball
