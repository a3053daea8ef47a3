// One language a run: a Chinese run's toolkit texts (standard buttons, the file dialog) are the
// toolkit's own Chinese translations.

#include "apps/common/HostLanguage.h"
#include "apps/common/CentreDesk.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Switches the application between English and Chinese and compares real button, dialog and
// sign-in texts with what each language should show. buttonText builds a new button box for each
// question, so it shows the translators installed at that moment. The language is process-wide
// state, so each test saves the default locale first and puts it back.
QString buttonText(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    return box.button(which)->text().remove(u'&');
}

TEST(HostLanguage, AChineseRunGetsTheToolkitsChineseButtonsAndAnEnglishOneKeepsItsOwn)
{
    EXPECT_EQ(host::languageOf(QLocale(QLocale::Chinese, QLocale::China)), host::Language::Chinese);
    EXPECT_EQ(host::languageOf(QLocale(QLocale::Chinese, QLocale::Taiwan)), host::Language::Chinese);
    EXPECT_EQ(host::languageOf(QLocale(QLocale::English, QLocale::UnitedStates)), host::Language::English);
    // The C locale names no country's language and has to come out as English.
    EXPECT_EQ(host::languageOf(QLocale::c()), host::Language::English);

    const QLocale before;
    QString error;
    ASSERT_TRUE(host::useLanguage(*qApp, host::Language::English, &error));
    EXPECT_EQ(buttonText(QDialogButtonBox::Cancel), "Cancel");

    ASSERT_TRUE(host::useLanguage(*qApp, host::Language::Chinese, &error)) << error.toStdString();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(buttonText(QDialogButtonBox::Cancel), QString::fromUtf8("取消"));
    // buttonText takes the mnemonic mark out, which turns (&Y) into (Y).
    EXPECT_EQ(buttonText(QDialogButtonBox::Yes), QString::fromUtf8("是(Y)"));
    // translate returns the source text when it finds no translation, so an unchanged text means a
    // missing one.
    const QString fileName = QCoreApplication::translate("QFileDialog", "File &name:");
    EXPECT_NE(fileName, "File &name:") << "the file dialog is translated too";
    // 0x4E00 is where the main block of Chinese characters begins in Unicode; one character at or
    // above it is enough.
    EXPECT_TRUE(std::any_of(fileName.begin(), fileName.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
        << fileName.toStdString();

    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QString::fromUtf8("文件夹"));

    // Put back for the other tests of this program.
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    QLocale::setDefault(before);
}

// The seat-map host is Chinese throughout; its sign-in dialog was English between Chinese buttons.
TEST(HostLanguage, TheCentreSignInDialogSpeaksTheWindowsLanguage)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // signInPrompt is given only the worker number, so the default locale set just before decides
    // its language.
    const host::SignInPrompt chinese = host::signInPrompt(QStringLiteral("1007"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const host::SignInPrompt english = host::signInPrompt(QStringLiteral("1007"));
    QLocale::setDefault(before);

    EXPECT_EQ(chinese.title, QString::fromUtf8("签入中心"));
    EXPECT_EQ(chinese.label, QString::fromUtf8("工号 1007 在中心的密码："));
    EXPECT_EQ(english.title, "Sign in");
    EXPECT_EQ(english.label, "Password of worker 1007 at the centre:");
}

} // namespace
