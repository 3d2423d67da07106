#include "tzconfig/sibling_path.h"

namespace tarnvale {

namespace {

constexpr char DEFAULT_SEPARATOR = '\\';
constexpr char SEPARATORS[] = "\\/";

}  // namespace

std::string sibling_path(const char* path, const char* extension) {
  const std::string whole(path);
  const std::size_t drive_length = (whole.size() >= 2 && whole[1] == ':') ? 2 : 0;
  const std::string rest = whole.substr(drive_length);
  // The directory runs up to and including the last separator, so it ends
  // with one whenever it is not empty, and the base name holds none.
  const std::size_t last_separator = rest.find_last_of(SEPARATORS);
  const std::size_t directory_length = last_separator == std::string::npos ? 0 : last_separator + 1;
  std::string directory = rest.substr(0, directory_length);
  const std::string name = rest.substr(directory_length);
  const std::string base = name.substr(0, name.rfind('.'));

  const std::size_t first = directory.find_first_of(SEPARATORS);
  const char separator = first == std::string::npos ? DEFAULT_SEPARATOR : directory[first];
  for (char& c : directory) {
    if (c == '\\' || c == '/') {
      c = separator;
    }
  }
  std::string result = whole.substr(0, drive_length) + directory + base;
  if (extension[0] != '.') {
    result += '.';
  }
  return result + extension;
}

}  // namespace tarnvale
