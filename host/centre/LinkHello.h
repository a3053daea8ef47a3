#pragma once

// The first words on a centre connection, before the remote-objects layer starts: the desktop
// names the link protocol it speaks, the centre answers that it speaks it too or that it does not
// (naming its own). Kept outside the layer so that a desktop of any version hears why.

#include <QByteArray>
#include <QString>

#include <optional>

namespace host::centre {

// A hello or its answer is one line of at most this many bytes.
inline constexpr qsizetype kHelloMaxBytes = 64;

QByteArray helloLine(int version);
QByteArray answerLine(int version, bool accepted);

// The version a desktop's hello names; nullopt for a line that is no hello.
std::optional<int> readHello(const QByteArray& line);

struct HelloAnswer
{
    int version = 0;
    bool accepted = false;
};
std::optional<HelloAnswer> readAnswer(const QByteArray& line);

// What either side tells its user when the versions differ.
QString versionMismatch(int desktopVersion, int centreVersion);

} // namespace host::centre
