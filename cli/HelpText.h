#pragma once

// What kilnmoor-cli prints of itself: the usage, --help, the list of effects
// and the version, each in the locale's language and character set.

#include "cli/Locale.h"

#include <string>

// The exit status of a request that cannot be carried out as given.
constexpr int EXIT_USAGE = 2;

std::string UsageText(const CLocale& locale);
std::string HelpText(const CLocale& locale);
std::string ListText(const CLocale& locale);
std::string VersionText();

// Prints "kilnmoor-cli: " and strReason, then the usage unless bUsage is
// false (a fault in a file the command line names), on stderr; returns
// EXIT_USAGE.
int ReportUsageError(const std::string& strReason, const CLocale& locale, bool bUsage = true);
