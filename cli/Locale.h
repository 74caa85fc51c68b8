#pragma once

// The language the command line speaks and the character set it writes in,
// both from the environment: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty. A value starting with "ja" means Japanese, in the
// value's character set (ja_JP.eucJP, ja_JP.SJIS; UTF-8 where it names
// none); one whose character set cannot hold Japanese, and any other value,
// mean English. The locale needs not be installed.
//
// Only the program's own text is converted: file names and the words of the
// command line are written out as the bytes they are.

#include <string>
#include <string_view>

enum class ELanguage { Japanese, English };

struct CLocale {
    ELanguage language = ELanguage::English;
    // The character set's name for iconv; empty for UTF-8, which needs no
    // conversion.
    std::string strCharset;

    // strUtf8, the program's own text, in the character set; a character the
    // set cannot hold becomes '?'.
    std::string Encode(std::string_view strUtf8) const;
    // The text of the language, in the character set.
    std::string Say(std::string_view strJapanese, std::string_view strEnglish) const;
    bool IsJapanese() const { return language == ELanguage::Japanese; }
};

CLocale LocaleFromEnvironment();
