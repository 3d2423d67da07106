#include "tzconfig/sibling_path.h"

#include <cstring>

#include "platform/dos_path.h"
#include "text/c_string.h"

namespace tarnvale {

namespace {

constexpr char DEFAULT_SEPARATOR = '\\';
constexpr char EXTENSION_MARK = '.';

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
  const auto directory_end = static_cast<std::size_t>(file_name_of(path) - path);
  char separator = '\0';
  for (std::size_t i = drive_length; i < directory_end && separator == '\0'; ++i) {
    if (is_dos_separator(path[i])) {
      separator = path[i];
    }
  }
  separator = separator == '\0' ? DEFAULT_SEPARATOR : separator;
  const char* dot = last_of(path + directory_end, EXTENSION_MARK);
  const std::size_t base_end = dot != nullptr ? static_cast<std::size_t>(dot - path) : whole;

  PathWriter writer;
  for (std::size_t i = 0; i < base_end; ++i) {
    writer.put(i >= drive_length && is_dos_separator(path[i]) ? separator : path[i]);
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
