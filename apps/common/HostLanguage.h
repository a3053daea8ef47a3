#pragma once

// One language a run: the toolkit's own texts (standard buttons, the file dialog, input dialogs)
// follow the language the program's windows speak. The seat-map monitor speaks only Chinese; the
// CTI add-in speaks Chinese under a Chinese locale, else English.

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace host {

enum class Language
{
    Chinese,
    English
};

// Chinese for a Chinese locale, else English.
Language languageOf(const QLocale& locale);

// For Chinese: loads the toolkit's Chinese translations (qtbase_zh_CN, Debian package
// qt6-translations-l10n) into the application and makes Chinese the default locale. False, with
// the reason, when they cannot be loaded; the toolkit then keeps its English texts.
bool useLanguage(QCoreApplication& app, Language language, QString* error);

} // namespace host
