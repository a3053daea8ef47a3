// Writes a program's man page from its template and the program's own --help, so that the page's
// option list is always the one the program takes:
//   monvista_man_page PROGRAM TEMPLATE OUTPUT VERSION
// The template's line "@OPTIONS@" becomes one tagged paragraph per option, in the order and with
// the words of --help; "@VERSION@" becomes the version.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

struct Option
{
    QString names; // "-h, --help", "--program-dir <DIR>"
    QString description;
};

// Text as roff reads it: backslashes and dashes kept literally, no line taken for a request.
QString roff(const QString& text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// "-h, --help" -> bold names; a value "<DIR>" in italics.
QString roffNames(const QString& names)
{
    QStringList parts;
    static const QRegularExpression nameAndValue(QStringLiteral("^(\\S+)(?: <([^>]*)>)?$"));
    for (const QString& name : names.split(QStringLiteral(", "))) {
        const QRegularExpressionMatch m = nameAndValue.match(name.trimmed());
        if (!m.hasMatch()) {
            parts << roff(name.trimmed());
            continue;
        }
        QString part = QStringLiteral("\\fB") + roff(m.captured(1)) + QStringLiteral("\\fR");
        if (m.hasCaptured(2))
            part += QStringLiteral(" \\fI") + roff(m.captured(2)) + QStringLiteral("\\fR");
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// The option list of the toolkit's help layout: "  NAMES  DESCRIPTION", the description
// wrapped onto lines indented further.
QList<Option> optionsOf(const QString& help)
{
    QList<Option> options;
    const QStringList lines = help.split(u'\n');
    qsizetype i = lines.indexOf(QStringLiteral("Options:"));
    if (i < 0)
        return options;
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || !line.startsWith(u' '))
            break;
        if (line.startsWith(QLatin1String("  -"))) {
            const qsizetype gap = line.indexOf(QLatin1String("  "), 2);
            options.append({gap < 0 ? line.trimmed() : line.mid(2, gap - 2).trimmed(),
                            gap < 0 ? QString() : line.mid(gap).trimmed()});
        } else if (!options.isEmpty()) {
            Option& last = options.last();
            last.description +=
                (last.description.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        }
    }
    return options;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "monvista_man_page: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: monvista_man_page PROGRAM TEMPLATE OUTPUT VERSION"));
    const QString& program = args[1];

    QProcess help;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")); // a sanitizer build
    help.setProcessEnvironment(env);
    help.start(program, {QStringLiteral("--help")});
    if (!help.waitForFinished(60000) || help.exitStatus() != QProcess::NormalExit || help.exitCode() != 0)
        return fail(program + QStringLiteral(" --help failed: ") +
                    QString::fromLocal8Bit(help.readAllStandardError()));
    const QList<Option> options = optionsOf(QString::fromUtf8(help.readAllStandardOutput()));
    if (options.isEmpty())
        return fail(program + QStringLiteral(" --help lists no options"));

    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly))
        return fail(args[2] + QStringLiteral(": ") + in.errorString());
    QString page = QString::fromUtf8(in.readAll());
    QString list;
    for (const Option& o : options)
        list += QStringLiteral(".TP\n") + roffNames(o.names) + u'\n' + roff(o.description) + u'\n';
    if (!page.contains(QLatin1String("\n@OPTIONS@\n")))
        return fail(args[2] + QStringLiteral(" has no line @OPTIONS@"));
    page.replace(QLatin1String("\n@OPTIONS@\n"), u'\n' + list);
    page.replace(QLatin1String("@VERSION@"), args[4]);

    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) < 0)
        return fail(args[3] + QStringLiteral(": ") + out.errorString());
    return 0;
}
