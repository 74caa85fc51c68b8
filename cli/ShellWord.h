#pragma once

// File names in the command line's messages and result lines, as a terminal
// can show them.

#include <string>

// A file name as a shell word: quoted unless it is plain, with what a
// terminal would not show as text (control characters, bytes that are not
// UTF-8) written as $'\n' or $'\033', as ls writes them.
std::string ShellWord(const std::string& strName);

// A file name as a message shows it: as it is, or, where it holds something
// a terminal would not show as text (a line feed, an escape sequence), as a
// shell word.
std::string DisplayName(const std::string& strName);
