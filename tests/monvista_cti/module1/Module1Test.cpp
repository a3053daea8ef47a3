// The number rules and ApplyResourceTexts.

#include "monvista_cti/module1/Module1.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TEST(Module1Numbers, LeadingNumberAndStrictWholeNumber)
{
    const struct
    {
        const char* text;
        qint32 leading;
        qint32 strict;
    } cases[] = {
        {"800x", 800, 0}, {"  800", 800, 800}, {"1x", 1, 0}, {"0.5", 0, 0}, {"1.5", 2, 2},
        {"2.5", 2, 2},    {"-3", -3, -3},      {"x1", 0, 0}, {"", 0, 0},    {" 7 ", 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Module1::number(QString::fromLatin1(c.text)), c.leading) << c.text;
        EXPECT_EQ(Module1::strictNumber(QString::fromLatin1(c.text)), c.strict) << c.text;
    }
}

TEST(Module1ApplyResourceTexts, CaptionsByTagAndToolTipsByNumber)
{
    Module1::setUiLanguage(Module1::UiLanguage::English);
    QWidget window;
    Module1::setTag(&window, QStringLiteral("129"));
    auto* label = new QLabel(QStringLiteral("x"), &window);
    Module1::setTag(label, QStringLiteral("103"));
    auto* button = new QPushButton(QStringLiteral("y"), &window);
    Module1::setTag(button, QStringLiteral("133"));
    button->setToolTip(QStringLiteral("130"));
    auto* untagged = new QPushButton(QStringLiteral("keep"), &window);
    Module1::setTag(untagged, QStringLiteral("0"));
    untagged->setToolTip(QStringLiteral("a tip"));
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("158"));
    Module1::ApplyResourceTexts(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Screen Monitor"));
    EXPECT_EQ(label->text(), QStringLiteral("AgentID"));
    EXPECT_EQ(button->text(), QStringLiteral("Quit"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("BeginRecordScreen"));
    EXPECT_EQ(untagged->text(), QStringLiteral("keep"));
    EXPECT_EQ(untagged->toolTip(), QStringLiteral("a tip"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("log"));
    Module1::setUiLanguage(std::nullopt);
}

} // namespace
