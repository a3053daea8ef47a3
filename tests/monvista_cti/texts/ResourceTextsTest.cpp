/*
 * Checks the lookup of texts by id in both languages, first with the language passed in, then with
 * the global setting that applies when it is left out.
 */
#include "monvista_cti/texts/ResourceTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceTexts, ChineseOrEnglishByTheInterfaceLanguage)
{
    using Module1::UiLanguage;
    EXPECT_EQ(Module1::LoadResString(101, UiLanguage::Chinese), QStringLiteral("监控管理"));
    EXPECT_EQ(Module1::LoadResString(101, UiLanguage::English), QStringLiteral("Monitor management"));
    EXPECT_EQ(Module1::LoadResString(141, UiLanguage::English), QStringLiteral(" "));
    EXPECT_EQ(Module1::LoadResString(167, UiLanguage::Chinese), QStringLiteral("拦截失败!"));
    // Ids 100 and 168 have no text and give an empty string, unlike 141, whose English text is a
    // single space.
    EXPECT_EQ(Module1::LoadResString(100, UiLanguage::Chinese), QString());
    EXPECT_EQ(Module1::LoadResString(168, UiLanguage::English), QString());
    Module1::setUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(Module1::LoadResString(134), QStringLiteral("话务员监控"));
    Module1::setUiLanguage(UiLanguage::English);
    EXPECT_EQ(Module1::LoadResString(134), QStringLiteral("Monvista"));
    // Back to unset, since the setting outlives this test.
    Module1::setUiLanguage(std::nullopt);
}

} // namespace
