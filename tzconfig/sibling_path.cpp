#include "tzconfig/sibling_path.h"

#include <cstring>

#include "platform/dos_path.h"
#include "text/c_string.h"

namespace tarnvale {

namespace {

constexpr char DEFAULT_SEPARATOR = '\\';
constexpr char EXTENSION_MARK = '.';

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Appends to `path`, cutting what does not fit.
struct PathWriter {
  PathText path{};
  std::size_t length = 0;
  void put(char c) {
    if (length + 1 < PATH_TEXT_SIZE) {
      path.text[length++] = c;
    }
  }
};

}  // namespace

PathText sibling_path(const char* path, const char* extension) {
  const std::size_t whole = text_length(path);
  const std::size_t drive_length = has_drive(path) ? DRIVE_LENGTH : 0;
  // The directory runs up to and including the last separator, so it ends
  // with one whenever it is not empty, and the base name holds none.
  std::size_t directory_end = drive_length;
  char separator = '\0';
  for (std::size_t i = drive_length; i < whole; ++i) {
    if (is_separator(path[i])) {
      directory_end = i + 1;
      separator = separator == '\0' ? path[i] : separator;
    }
  }
  separator = separator == '\0' ? DEFAULT_SEPARATOR : separator;
  const char* dot = last_of(path + directory_end, EXTENSION_MARK);
  const std::size_t base_end = dot != nullptr ? static_cast<std::size_t>(dot - path) : whole;

  PathWriter writer;
  for (std::size_t i = 0; i < base_end; ++i) {
    writer.put(i >= drive_length && is_separator(path[i]) ? separator : path[i]);
  }
  if (extension[0] != EXTENSION_MARK) {
    writer.put(EXTENSION_MARK);
  }
  for (; *extension != '\0'; ++extension) {
    writer.put(*extension);
  }
  return writer.path;
}

}  // namespace tarnvale
