#pragma once

// kilnmoor-cli run as a script runs it: a shell command line in, the exit
// status, stdout and stderr out.

#include <filesystem>
#include <string>

namespace kilnmoor::test {

struct CCliRun {
    int nStatus; // the exit status, or 128 + the signal that ended the shell
    std::string strOut;
    std::string strErr;
};

// Runs strCommand with sh in folder dir, where "$CLI" is kilnmoor-cli; what
// it prints is caught in files of dir.
CCliRun RunShell(const std::string& strCommand, const std::filesystem::path& dir);

// A word for sh: strText in single quotes.
std::string Quoted(const std::string& strText);

} // namespace kilnmoor::test
