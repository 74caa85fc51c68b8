#pragma once

// The command line of kilnmoor-cli, read into a request without side effects.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class ECommand { Help, List, Render };

struct CRequest {
    ECommand command = ECommand::Help;
    std::string strSource;
    std::string strDest;
    size_t nEffect = 0;        // list position
    int aLevels[3] = {0, 100, 100}; // slider heights, 100 at the top
    bool bQuiet = false;
};

// The request, or nullopt with the reason in strError.
std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, std::string& strError);

// A slider height: an integer 0 to 100, written in plain digits.
std::optional<int> ParseLevel(const std::string& strText);

// The list position of an effect given by id, position or displayed name.
std::optional<size_t> FindEffect(const std::string& strName);

std::string UsageText();
std::string HelpText();
std::string ListText();
