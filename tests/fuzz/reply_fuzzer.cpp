// Arbitrary server bytes (after two offsets) through the reply path, each
// stage compared with the model: the scan (and the model with sscanf where
// no number can overflow), the seconds, the offset in force, the local
// record (by gmtime_r), the second the record sets the clock to (by the
// platform's own way back to UTC seconds, against the civil-date model) and
// the whole report, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clock/clock_setting.h"
#include "clock/offset_selection.h"
#include "clock/report.h"
#include "daytime/daytime_message.h"
#include "platform/datetime.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/daytime_model.h"
#include "tests/support.h"

namespace {

using tarnvale::fuzzing::check;
namespace model = tarnvale::model;

constexpr std::size_t OFFSET_BYTES = 4;
constexpr std::size_t RECEIVED_AT_MOST = 1023;

std::int16_t take_offset(const std::uint8_t* data) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | data[1] << 8));
}

std::string report_of(const char* text, const tarnvale::DaytimeReply& reply,
                      const tarnvale::ClockSetting& setting) {
  tarnvale::testing::MemoryStream out;
  tarnvale::print_report(out.file(), text, reply, setting);
  return out.text();
}

void check_scan(const tarnvale::ScannedReply& scanned, const model::Reply& expected) {
  check(scanned.fields_assigned == expected.fields, "as many fields as the model");
  const tarnvale::DaytimeReply& r = scanned.reply;
  const std::int32_t got[10] = {r.mjd,    r.year,   r.month,         r.day,       r.hour,
                                r.minute, r.second, r.daylight_code, r.leap_code, r.health};
  for (int i = 0; i < 10; ++i) {
    check(got[i] == expected.value[i], "each field as the model scans it");
  }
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
      strnlen(reinterpret_cast<const char*>(data), std::min(size, RECEIVED_AT_MOST));
  std::vector<char> text(data, data + length);
  text.push_back('\0');

  const model::Reply expected = model::scanned(text.data());
  if (model::digit_runs_fit(text.data())) {
    const model::Reply by_sscanf = model::scanned_by_sscanf(text.data());
    check(by_sscanf.fields == expected.fields, "the model scans as sscanf does");
    for (int i = 0; i < expected.fields; ++i) {
      check(by_sscanf.value[i] == expected.value[i], "the model's fields are sscanf's");
    }
  }
  const tarnvale::ScannedReply scanned = tarnvale::scan_daytime_reply(text.data());
  check_scan(scanned, expected);

  const std::uint32_t seconds = tarnvale::reply_seconds(scanned.reply);
  check(seconds == model::seconds_of(expected), "seconds modulo 2^32");
  const std::int16_t offset =
      tarnvale::select_offset(scanned.reply.daylight_code, seconds, standard, daylight);
  check(offset == model::offset_in_force(expected.value[7], seconds, standard, daylight),
        "the offset the rules choose");

  const tarnvale::ClockSetting setting = tarnvale::build_clock_setting(seconds, offset);
  const model::LocalTime local = model::local_time(seconds, offset);
  check(setting.hours == local.hours && setting.minutes == local.minutes &&
            setting.seconds == local.seconds && setting.hundredths == 0,
        "the local time of day");
  check(setting.day == local.day && setting.month == local.month && setting.year == local.year &&
            setting.weekday == local.weekday,
        "the local date");
  check(setting.timezone == offset, "the offset as the time zone");
  const std::uint32_t utc = tarnvale::utc_seconds_of(setting);
  check(utc == model::utc_seconds(setting.year, setting.month, setting.day, setting.hours,
                                  setting.minutes, setting.seconds, setting.timezone),
        "the record names the model's UTC second");
  check(utc == seconds, "the clock is set to the server's second");

  check(report_of(text.data(), scanned.reply, setting) ==
            model::report(text.data(), expected, local, offset),
        "the report byte for byte");
  return 0;
}
