#include "apps/common/HostLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace host {

Language languageOf(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

bool useLanguage(QCoreApplication& app, Language language, QString* error)
{
    if (language != Language::Chinese)
        return true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app); // lives as long as the application
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        *error = QStringLiteral("the toolkit's Chinese texts (qtbase_zh_CN.qm in %1, package "
                                "qt6-translations-l10n) are not installed; its buttons stay English")
                     .arg(folder);
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace host
