/*
 * Walks the null-terminated entry array and matches each name in place, so the value returned
 * points into the environment's own text and is no copy.
 */
#include "tzconfig/environment.h"

#include "text/c_locale.h"

namespace tarnvale {

namespace {

// The value of `entry` when its name is `name`, else null.
const char* value_if_named(const char* entry, const char* name) {
  for (; *name != '\0'; ++entry, ++name) {
    if (*entry == '\0' || *entry == '=' || upper_case_letter(*entry) != upper_case_letter(*name)) {
      return nullptr;
    }
  }
  // With the name TZ, an entry TZX=1 gets here at its X and is refused; TZ= gives an empty value,
  // not null.
  return *entry == '=' ? entry + 1 : nullptr;
}

}  // namespace

const char* find_environment_value(const char* const* environment, const char* name) {
  if (environment == nullptr) {
    return nullptr;
  }
  for (; *environment != nullptr; ++environment) {
    if (const char* value = value_if_named(*environment, name)) {
      return value;
    }
  }
  return nullptr;
}

}  // namespace tarnvale
