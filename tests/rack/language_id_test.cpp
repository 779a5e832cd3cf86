#include <gtest/gtest.h>

#include "language_id.h"
#include "scoped_env.h"

TEST(LanguageIdTest, LocaleNamesGiveWindowsLanguageIds)
{
    struct Case {
        const char* locale;
        std::uint16_t id;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"de_CH", 0x0807},
        {"de", 0x0407},          // no territory: the language's usual one
        {"de_BE.UTF-8", 0x0407}, // a territory not listed: the same
        {"fr_FR", 0x040C},
        {"fr_CA.UTF-8", 0x0C0C},
        {"fr_BE.ISO-8859-1", 0x080C},
        {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},
        {"es_ES.UTF-8", 0x0C0A},
        {"es_MX", 0x080A},
        {"pt_BR.UTF-8", 0x0416},
        {"pt_PT", 0x0816},
        {"it_IT@euro", 0x0410}, // a modifier that names no variant is no matter
        {"nl_BE", 0x0813},
        {"pl_PL.UTF-8", 0x0415},
        {"ru_RU.KOI8-R", 0x0419},
        {"sv_FI", 0x081D},
        {"sr_RS", 0x281A},
        {"sr_RS@latin", 0x241A}, // the script variant has an id of its own
        {"ja_JP.eucJP", 0x0411},
        {"ko_KR.UTF-8", 0x0412},
        {"zh_CN.GB18030", 0x0804},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_HK", 0x0C04},
        {"zh", 0x0804},
        {"th_TH", 0x041E},
        {"vi_VN", 0x042A},
        {"hi_IN", 0x0439},
        {"DE_de", 0x0407}, // case does not matter
        {"C", 0xFFFF},     // names no language
        {"C.UTF-8", 0xFFFF},
        {"POSIX", 0xFFFF},
        {"", 0xFFFF},
        {"xx_YY", 0xFFFF}, // a language the table does not know
        {"_DE", 0xFFFF},
        {"de_DE.UTF-8@", 0x0407},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tumbel::languageIdFromLocale(c.locale), c.id) << '"' << c.locale << '"';
}

TEST(LanguageIdTest, MessagesFollowLcAllThenLcMessagesThenLang)
{
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        std::uint16_t id;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", 0x040C},
        {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", 0x0407},
        {"", "de_DE.UTF-8", "fr_CA", 0x0407}, // set but empty counts as not set
        {std::nullopt, std::nullopt, "fr_CA", 0x0C0C},
        {std::nullopt, "", "", 0xFFFF},
        {std::nullopt, std::nullopt, std::nullopt, 0xFFFF},
        {"C", "de_DE.UTF-8", std::nullopt, 0xFFFF}, // LC_ALL decides even when it names no language
    };
    for (const Case& c : cases) {
        const auto text = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        testsupport::ScopedEnv all("LC_ALL", text(c.lcAll));
        testsupport::ScopedEnv messages("LC_MESSAGES", text(c.lcMessages));
        testsupport::ScopedEnv lang("LANG", text(c.lang));
        EXPECT_EQ(tumbel::userLanguageId(), c.id)
            << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " " << c.lang.value_or("-");
    }
}
