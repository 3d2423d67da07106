// Arbitrary server bytes through the whole reply path: scan, seconds, offset
// choice, clock record and report. The record must stay in range and the
// report must end with its "New time is:" line, whatever was sent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock/clock_setting.h"
#include "clock/offset_selection.h"
#include "clock/report.h"
#include "daytime/daytime_message.h"
#include "daytime/daytime_query.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using tarnvale::fuzzing::check;

constexpr std::size_t OFFSET_BYTES = 4;

std::int16_t take_offset(const std::uint8_t* data) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | data[1] << 8));
}

void check_ranges(const tarnvale::ClockSetting& s) {
  check(s.hours <= 23 && s.minutes <= 59 && s.seconds <= 59, "time of day in range");
  check(s.hundredths == 0, "hundredths 0");
  check(s.day >= 1 && s.day <= 31 && s.month >= 1 && s.month <= 12, "date in range");
  check(s.weekday <= 6, "weekday in range");
  check(s.year >= 1901 && s.year <= 2106, "year within the 32-bit count");
}

void check_report_ending(const std::string& report) {
  const std::size_t last = report.rfind("New time is: ");
  check(last != std::string::npos, "report has its New time line");
  check(report.find('\n', last) == report.size() - 1, "report ends with the New time line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < OFFSET_BYTES) {
    return 0;
  }
  const std::int16_t standard = take_offset(data);
  const std::int16_t daylight = take_offset(data + 2);
  data += OFFSET_BYTES;
  size -= OFFSET_BYTES;
  // Exactly as large as the text and its zero, so a read past it is caught.
  const std::size_t length =
      strnlen(reinterpret_cast<const char*>(data), std::min(size, tarnvale::RECEIVE_LIMIT));
  std::vector<char> text(data, data + length);
  text.push_back('\0');

  const tarnvale::ScannedReply scanned = tarnvale::scan_daytime_reply(text.data());
  check(scanned.fields_assigned >= 0 && scanned.fields_assigned <= 10, "field count 0-10");
  const std::uint32_t seconds = tarnvale::reply_seconds(scanned.reply);
  const std::int16_t offset =
      tarnvale::select_offset(scanned.reply.daylight_code, seconds, standard, daylight);
  check(offset == standard || offset == daylight, "offset is one of the two");
  const tarnvale::ClockSetting setting = tarnvale::build_clock_setting(seconds, offset);
  check_ranges(setting);

  char* report = nullptr;
  std::size_t report_size = 0;
  std::FILE* out = open_memstream(&report, &report_size);
  tarnvale::print_report(out, text.data(), scanned.reply, setting);
  std::fclose(out);
  check_report_ending(std::string(report, report_size));
  std::free(report);
  return 0;
}
