// The table of options against the parser: it takes every spelling of a
// row in every form.

#include "cli/CommandLine.h"
#include "cli/Options.h"

#include <gtest/gtest.h>

namespace {

std::optional<CRequest> Parse(const std::vector<std::string>& args)
{
    std::string strError;
    return ParseCommandLine(args, CLocale{}, strError);
}

} // namespace

TEST(CliOptionsTest, EverySpellingOfAnOptionInEveryFormIsTheOptionAsHelpSpellsIt)
{
    const std::vector<std::string> render = {"render", "--effect", "fuzz", "a.wav", "b.wav"};
    for (const COptionInfo& option : OPTIONS) {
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
