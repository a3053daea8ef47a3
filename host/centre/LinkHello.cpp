/*
 * Builds and reads the two one-line texts that open a link. Both readers share parse, which checks
 * the common shape and leaves the third word to them: a hello must have none, an answer must have
 * OK or REFUSED. Nothing is kept between calls, and a malformed line gives nullopt.
 */
#include "host/centre/LinkHello.h"

#include <QList>

namespace host::centre {

namespace {

constexpr char kWord[] = "MONVISTA-LINK";

// "MONVISTA-LINK <version>[ <word>]\n"
std::optional<std::pair<int, QByteArray>> parse(const QByteArray& line)
{
    if (line.size() > kHelloMaxBytes || !line.endsWith('\n'))
        return std::nullopt;
    // Every single space splits, so a doubled one inside the line leaves an empty word and the
    // line fails: "MONVISTA-LINK  3" has nothing to convert as its version.
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() < 2 || words.size() > 3 || words[0] != kWord)
        return std::nullopt;
    bool ok = false;
    const int version = words[1].toInt(&ok);
    if (!ok || version <= 0)
        return std::nullopt;
    // Trimming took the trailing blanks, so a third word is never empty; readHello relies on empty
    // meaning there was none.
    return std::pair{version, words.size() == 3 ? words[2] : QByteArray()};
}

} // namespace

QByteArray helloLine(int version)
{
    return QByteArray(kWord) + ' ' + QByteArray::number(version) + '\n';
}

QByteArray answerLine(int version, bool accepted)
{
    return QByteArray(kWord) + ' ' + QByteArray::number(version) + (accepted ? " OK\n" : " REFUSED\n");
}

std::optional<int> readHello(const QByteArray& line)
{
    const auto parsed = parse(line);
    if (!parsed || !parsed->second.isEmpty())
        return std::nullopt;
    return parsed->first;
}

std::optional<HelloAnswer> readAnswer(const QByteArray& line)
{
    const auto parsed = parse(line);
    if (!parsed || (parsed->second != "OK" && parsed->second != "REFUSED"))
        return std::nullopt;
    return HelloAnswer{parsed->first, parsed->second == "OK"};
}

QString versionMismatch(int desktopVersion, int centreVersion)
{
    return QStringLiteral("the desktop speaks link protocol %1 and the centre link protocol %2: "
                          "install the same Monvista release on both")
        .arg(desktopVersion)
        .arg(centreVersion);
}

} // namespace host::centre
