/*
 * Gives the tests captured output, a temporary working directory and byte-exact file access. Both
 * classes tie a resource to an object's lifetime: a stream's buffer is readable until the object
 * goes, and a test's directory is left and then deleted in the destructor. File contents pass in
 * binary mode, so line ends survive unchanged.
 */
#include "tests/support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tarnvale::testing {

MemoryStream::MemoryStream() : file_(open_memstream(&data_, &size_)) {}

MemoryStream::~MemoryStream() {
  // The buffer belongs to the caller of open_memstream, and fclose may still move it, so the free
  // must come second.
  std::fclose(file_);
  std::free(data_);
}

std::string MemoryStream::text() {
  // data_ and size_ are current only after a flush; writing may go on afterwards.
  std::fflush(file_);
  return std::string(data_, size_);
}

WorkingDirectory::WorkingDirectory() {
  char* current = getcwd(nullptr, 0);
  previous_ = current;
  std::free(current);
  std::string pattern = "/tmp/tarnvale-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::abort();
  }
  path_ = pattern;
}

WorkingDirectory::~WorkingDirectory() {
  // Removal waits until the process has left the tree.
  if (chdir(previous_.c_str()) == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

const std::string& sample_reply() {
  static const std::string reply = read_file(TARNVALE_SOURCE_DIR "/tests/sample-reply");
  return reply;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string directory_listing(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) {
    listing += (listing.empty() ? "" : " ") + name;
  }
  return listing;
}

}  // namespace tarnvale::testing
