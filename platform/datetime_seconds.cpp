#include "platform/datetime_seconds.h"

#include <chrono>

namespace tarnvale {

namespace {
constexpr std::uint32_t SECONDS_PER_DAY = 86400;
constexpr std::uint32_t SECONDS_PER_HOUR = 3600;
constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
}  // namespace

std::uint32_t datetime_utc_seconds(const DATETIME& setting) {
  using namespace std::chrono;
  const sys_days date{year{setting.year} / month{setting.month} / day{setting.day}};
  const auto days = static_cast<std::uint32_t>(date.time_since_epoch().count());
  const std::uint32_t local = days * SECONDS_PER_DAY + setting.hours * SECONDS_PER_HOUR +
                              setting.minutes * SECONDS_PER_MINUTE + setting.seconds;
  const auto zone = static_cast<std::uint32_t>(setting.timezone * 60);
  return local + zone;
}

}  // namespace tarnvale
