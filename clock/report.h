// The verbose report: what the server sent and announced, and the new time.
#pragma once

#include <cstdio>

#include "clock/clock_setting.h"
#include "daytime/daytime_message.h"

namespace tarnvale {

void print_report(std::FILE* out, const char* reply_text, const DaytimeReply& reply,
                  const ClockSetting& setting);

}  // namespace tarnvale
