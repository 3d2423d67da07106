#include "platform/dos_path.h"

namespace tarnvale {

std::string linux_path(const char* dos_path) {
  std::string path(dos_path);
  const bool has_drive = path.size() >= 2 && path[1] == ':';
  if (has_drive) {
    path.erase(0, 2);
  }
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  if (has_drive && (path.empty() || path[0] != '/')) {
    path.insert(0, 1, '/');
  }
  return path;
}

}  // namespace tarnvale
