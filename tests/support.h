// Helpers shared by the unit tests.
#pragma once

#include <cstdio>
#include <string>

namespace tarnvale::testing {

// A FILE* whose every byte the test can read back.
class MemoryStream {
 public:
  MemoryStream();
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* file() const { return file_; }
  std::string text();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// A fresh directory that is the working directory for the test's lifetime.
class WorkingDirectory {
 public:
  WorkingDirectory();
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};

std::string read_file(const std::string& path);
// The reply a NIST server sent on 2007-03-21 at 14:05:09 UTC, daylight time
// in force, healthy: tests/sample-reply, which the demo and bench send too.
const std::string& sample_reply();
void write_file(const std::string& path, const std::string& bytes);
// The names in the working directory, sorted, joined by blanks.
std::string directory_listing(const std::string& directory = ".");

}  // namespace tarnvale::testing
