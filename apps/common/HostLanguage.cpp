/*
 * Maps a locale to one of two languages and, for Chinese, switches the whole application over. The
 * switch sets the default locale, loads Qt's own catalogue and adds a small built-in translator
 * for texts which that catalogue lacks. Texts chosen through QLocale() follow the switch, so it
 * belongs before the windows are built.
 */
#include "apps/common/HostLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace host {

namespace {

// The toolkit's file-type names, which its Chinese translations (as of Qt 6.4) lack: without
// them the file dialog would call a folder "Folder".
class FileTypeNames final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // A null string means "not known here" and makes Qt ask the next installed translator.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct
        {
            const char* source;
            const char* text;
        } kNames[] = {{"Folder", "文件夹"}, {"File", "文件"},  {"%1 File", "%1 文件"},
                      {"Drive", "驱动器"},  {"Alias", "别名"}, {"Shortcut", "快捷方式"},
                      {"Unknown", "未知"}};
        for (const auto& name : kNames) {
            if (qstrcmp(sourceText, name.source) == 0)
                return QString::fromUtf8(name.text);
        }
        return {};
    }

    // No catalogue is loaded into this object, so the base class would report it as empty despite
    // the table above.
    bool isEmpty() const override { return false; }
};

} // namespace

Language languageOf(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

bool useLanguage(QCoreApplication& app, Language language, QString* error)
{
    if (language != Language::Chinese)
        return true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Set before the load, so the default locale stays Chinese even when the catalogue is missing
    // and the function returns false.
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
    // Qt asks the translator installed last first, so these names are looked up before the
    // catalogue.
    QCoreApplication::installTranslator(new FileTypeNames(&app));
    return true;
}

} // namespace host
