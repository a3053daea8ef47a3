#pragma once

// A host program as a desktop of a shared centre (--centre HOST:PORT): its options, the remote
// backend signed in as the desktop's supervisor, and the centre's state in the status bar and log.

#include "apps/common/HostPort.h"
#include "host/orvclient/RemoteOrvBackend.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <functional>
#include <memory>

class QMainWindow;

namespace host {

class HostOptionParser;

struct CentreDeskOptions
{
    HostPort centre;    // port 0: no centre, the program runs its own
    QString workNo;     // the supervisor this desktop signs in as
    QString password;   // from MONVISTA_PASSWORD; empty: asked in a dialog when there is a display
    bool plain = false; // --insecure-plain
    QString caFile;     // --centre-ca; empty: the certificate pinned in the program folder
    QString busUrls;    // --bus: read the picture from these nodes when the centre grants a bus user
    QString busCaFile;  // --bus-ca
    bool mayAsk = true; // false in a scripted run (--quit-after, --snapshot): nobody answers a dialog
};

class CentreDeskOptionParser final
{
public:
    // Adds --centre and --worker to the host's options.
    explicit CentreDeskOptionParser(HostOptionParser& parser);
    // After the host's options are processed; false with the complaint.
    bool read(const QCommandLineParser& parser, CentreDeskOptions& out, QString* error) const;

private:
    QCommandLineOption m_centre;
    QCommandLineOption m_worker;
    QCommandLineOption m_ca;
    QCommandLineOption m_plain;
    QCommandLineOption m_bus;
    QCommandLineOption m_busCa;
};

// The sign-in dialog's title and question, in the window's language (the default locale).
struct SignInPrompt
{
    QString title;
    QString label;
};
SignInPrompt signInPrompt(const QString& workNo);

// Connects, signs in and waits for it (at most timeoutMs); nullptr with the reason.
std::shared_ptr<RemoteOrvBackend> connectToCentre(const CentreDeskOptions& options, int timeoutMs,
                                                  QString* error);

// Shows each change of the link in a permanent label of the window's status bar and writes it to
// the log file; the window must outlive the backend's hook (clear it before the window goes).
// onChange, when given, runs on the window's thread after each change.
void reportCentreState(RemoteOrvBackend& backend, QMainWindow* window, const QString& logFile,
                       const std::function<void(bool up)>& onChange = {});

} // namespace host
