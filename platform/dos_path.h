// Where a DOS-form path lies in the Linux file tree.
#pragma once

#include <string>

namespace tarnvale {

// `\` becomes `/`, and a leading drive ("C:") stands for the root: Linux has
// one tree. "C:\CONFIG.SYS" is "/CONFIG.SYS", ".\CONFIG.SYS" "./CONFIG.SYS".
std::string linux_path(const char* dos_path);

}  // namespace tarnvale
