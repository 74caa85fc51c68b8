// The table of commands and options against everything else that spells
// them: the parser takes every spelling of a row in every form, and the bash
// completion, the fuzz dictionary and the manual page offer the table's
// words, no fewer and, where they list options, no others.

#include "cli/CommandLine.h"
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::string SourceText(const std::string& strPath)
{
    std::ifstream file(std::string(KILNMOOR_SOURCE_DIR) + "/" + strPath);
    EXPECT_TRUE(file) << strPath;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> Words(const std::string& strText)
{
    std::istringstream stream(strText);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

// The value of `local NAME="..."` in the completion's function.
std::set<std::string> CompletionList(const std::string& strScript, const std::string& strName)
{
    std::smatch match;
    EXPECT_TRUE(std::regex_search(strScript, match, std::regex("[ \n]" + strName + "=\"([^\"]*)\"")))
        << strName;
    return Words(match[1]);
}

std::set<std::string> Spellings(bool (*pfnWanted)(const COptionInfo&))
{
    std::set<std::string> spellings;
    for (const COptionInfo& option : OPTIONS) {
        if (!pfnWanted(option))
            continue;
        spellings.emplace(option.strName);
        if (!option.strAlias.empty())
            spellings.emplace(option.strAlias);
    }
    return spellings;
}

std::set<std::string> CommandNames()
{
    std::set<std::string> names;
    for (const CCommandInfo& command : COMMANDS)
        names.emplace(command.strName);
    return names;
}

std::optional<CRequest> Parse(const std::vector<std::string>& args)
{
    std::string strError;
    return ParseCommandLine(args, CLocale{}, strError);
}

} // namespace

TEST(CliOptionsTest, EverySpellingOfAnOptionInEveryFormIsTheOptionAsHelpSpellsIt)
{
    for (const COptionInfo& option : OPTIONS) {
        // After a command the option belongs to.
        const std::vector<std::string> render = (option.nFor & FOR_RENDER) != 0
            ? std::vector<std::string>{"render", "--effect", "fuzz", "a.wav", "b.wav"}
            : std::vector<std::string>{"presets"};
        const std::string strName(option.strName);
        // A value every option that takes one takes.
        const std::string strValue = option.sets == EOptionSets::Effect ? "lofi" : "7";
        std::vector<std::string> args = render;
        args.push_back(strName);
        if (option.TakesValue())
            args.push_back(strValue);
        const std::optional<CRequest> expected = Parse(args);
        ASSERT_TRUE(expected) << strName;

        std::vector<std::string> forms;
        for (const std::string_view strSpelling : {option.strName, option.strAlias}) {
            if (strSpelling.empty())
                continue;
            const std::string strOption(strSpelling);
            if (!option.TakesValue())
                forms.push_back(strOption);
            else if (strOption.rfind("--", 0) == 0)
                forms.push_back(strOption + "=" + strValue);
            else
                forms.push_back(strOption + strValue);
        }
        for (const std::string& strForm : forms) {
            std::vector<std::string> formArgs = render;
            formArgs.push_back(strForm);
            EXPECT_EQ(Parse(formArgs), expected) << strForm;
        }
        // Without its value, an option names itself as it was spelt.
        for (const std::string_view strSpelling : {option.strName, option.strAlias}) {
            if (!option.TakesValue() || strSpelling.empty())
                continue;
            std::string strError;
            std::vector<std::string> bare = render;
            bare.emplace_back(strSpelling);
            EXPECT_FALSE(ParseCommandLine(bare, CLocale{}, strError));
            EXPECT_EQ(strError, std::string(strSpelling) + " needs a value.");
        }
    }
}

TEST(CliOptionsTest, TheCompletionOffersTheTablesCommandsAndOptions)
{
    const std::string strScript = SourceText("cli/kilnmoor-cli.bash");
    EXPECT_EQ(CompletionList(strScript, "commands"), CommandNames());
    // Before a command: what counts wherever it stands.
    std::set<std::string> anywhere;
    for (const COptionInfo& option : OPTIONS) {
        if (option.sets == EOptionSets::Help || option.sets == EOptionSets::Version)
            anywhere.emplace(option.strName);
    }
    EXPECT_EQ(CompletionList(strScript, "anywhere"), anywhere);
    // After render and after presets: every option of each, as --help
    // spells it.
    std::set<std::string> names;
    std::set<std::string> presetNames;
    for (const COptionInfo& option : OPTIONS) {
        if ((option.nFor & FOR_RENDER) != 0)
            names.emplace(option.strName);
        if ((option.nFor & FOR_PRESETS) != 0)
            presetNames.emplace(option.strName);
    }
    EXPECT_EQ(CompletionList(strScript, "options"), names);
    EXPECT_EQ(CompletionList(strScript, "preset_options"), presetNames);

    // The value of every option that takes one, by either spelling, has its
    // case; no case waits for the value of a flag.
    const size_t nCases = strScript.find("case $prev in");
    ASSERT_NE(nCases, std::string::npos);
    const std::string strCases = strScript.substr(nCases, strScript.find("esac", nCases) - nCases);
    std::set<std::string> patterns;
    const std::regex pattern("\n *([^ \n()]+)\\)");
    for (auto it = std::sregex_iterator(strCases.begin(), strCases.end(), pattern); it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[1].str());
        for (std::string strWord; std::getline(words, strWord, '|');)
            patterns.insert(strWord);
    }
    EXPECT_EQ(patterns, Spellings([](const COptionInfo& option) { return option.TakesValue(); }));
}

TEST(CliOptionsTest, TheFuzzDictionaryAndTheManualPageHoldEverySpelling)
{
    std::set<std::string> entries;
    std::istringstream dictionary(SourceText("tests/fuzz/cli.dict"));
    for (std::string strLine; std::getline(dictionary, strLine);) {
        if (strLine.size() >= 2 && strLine.front() == '"' && strLine.back() == '"')
            entries.insert(strLine.substr(1, strLine.size() - 2));
    }
    // Every spelling, a long one that takes a value also with "=", and every
    // command; no option the table does not have.
    std::set<std::string> expected = Spellings([](const COptionInfo&) { return true; });
    for (const std::string& strSpelling : Spellings([](const COptionInfo& option) { return option.TakesValue(); })) {
        if (strSpelling.rfind("--", 0) == 0)
            expected.insert(strSpelling + "=");
    }
    const std::set<std::string> commands = CommandNames();
    expected.insert(commands.begin(), commands.end());
    for (const std::string& strWord : expected)
        EXPECT_TRUE(entries.count(strWord)) << strWord << " is not in tests/fuzz/cli.dict";
    for (const std::string& strEntry : entries) {
        if (strEntry.size() > 2 && strEntry[0] == '-') {
            EXPECT_TRUE(expected.count(strEntry)) << strEntry << " in tests/fuzz/cli.dict is no option";
        }
    }

    // The manual page writes a hyphen as "\-".
    const std::string strPage = std::regex_replace(SourceText("cli/kilnmoor-cli.1"), std::regex(R"(\\-)"), "-");
    for (const std::string& strSpelling : Spellings([](const COptionInfo&) { return true; }))
        EXPECT_TRUE(std::regex_search(strPage, std::regex("(^|[^-a-z0-9])" + strSpelling + "($|[^-a-z0-9])")))
            << strSpelling << " is not in cli/kilnmoor-cli.1";
}
