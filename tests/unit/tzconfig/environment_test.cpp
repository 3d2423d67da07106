/*
 * Runs find_environment_value over small hand-made environments and compares the string it returns
 * with the one expected. Each case names a list, a name to look up and a value, where null stands
 * for a lookup that must fail and an empty string for a name that is set to nothing.
 */
#include "tzconfig/environment.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

struct LookupCase {
  const char* name;
  const char* const* environment;
  const char* looked_up;
  const char* value;  // null: not found
};

// SYSTEM_INI must give C:\OS2, from the earlier entry, although the later one is spelled exactly
// as asked. TZX is there so that a lookup of TZ fails if only the first letters are compared.
const char* const ENTRIES[] = {"PATH=/bin",       "System_Ini=C:\\OS2",
                               "SYSTEM_INI=D:\\", "EMPTY=",
                               "EQUALS==x=y",     "TZX=no",
                               "NOEQUALS",        nullptr};

// The first name ends one letter too early and the second entry has no equals sign, so neither may
// answer for SYSTEM_INI.
const char* const PREFIX_ONLY[] = {"SYSTEM_IN=C:\\", "SYSTEM_INI", nullptr};

class FindsEnvironmentValue : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindsEnvironmentValue, ByNameInAnyCaseOfAToZ) {
  const char* found = find_environment_value(GetParam().environment, GetParam().looked_up);
  if (GetParam().value == nullptr) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, FindsEnvironmentValue,
    ::testing::Values(LookupCase{"FirstMatchInAnyCase", ENTRIES, "SYSTEM_INI", "C:\\OS2"},
                      LookupCase{"LowerCaseName", ENTRIES, "system_ini", "C:\\OS2"},
                      LookupCase{"EmptyValueIsSet", ENTRIES, "EMPTY", ""},
                      LookupCase{"AfterTheFirstEquals", ENTRIES, "EQUALS", "=x=y"},
                      LookupCase{"ALongerNameIsAnother", ENTRIES, "TZ", nullptr},
                      LookupCase{"AShorterNameIsAnother", ENTRIES, "PAT", nullptr},
                      LookupCase{"AnEntryWithoutEquals", ENTRIES, "NOEQUALS", nullptr},
                      LookupCase{"AnEntryNamedByAPrefixOfTheName", PREFIX_ONLY, "SYSTEM_INI",
                                 nullptr},
                      LookupCase{"NoEnvironment", nullptr, "PATH", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
