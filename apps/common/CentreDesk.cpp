/*
 * Takes a desktop from its command-line words to a signed-in link with a shared centre, and keeps
 * the state of that link in view. The option parser registers its options with the host's parser
 * and, once the words are parsed, checks them and fills an options struct. The connecting function
 * copies that struct into the backend's own options, finds a password if there is none yet, and
 * starts the backend. The running backend is then tied to a log file and a status-bar label.
 * Failures come back as false or nullptr with the reason in *error, so callers must pass a valid
 * string.
 */
#include "apps/common/CentreDesk.h"

#include "apps/common/HostOptions.h"
#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

namespace host {

CentreDeskOptionParser::CentreDeskOptionParser(HostOptionParser& parser)
    : m_centre(QStringLiteral("centre"),
               QStringLiteral("Use the shared centre there (monvista-centre) instead of starting one"),
               QStringLiteral("HOST:PORT")),
      m_worker(QStringLiteral("worker"),
               QStringLiteral("The supervisor's worker number at the shared centre (default 1000)"),
               QStringLiteral("N"), QStringLiteral("1000")),
      m_ca(QStringLiteral("centre-ca"),
           QStringLiteral("Trust the centre's certificate only as these CA certificates (PEM) verify it, "
                          "instead of pinning it on the first connection"),
           QStringLiteral("FILE")),
      m_plain(QStringLiteral("insecure-plain"),
              QStringLiteral("Talk to the centre over plain TCP (only to a centre started so)")),
      m_bus(QStringLiteral("bus"),
            QStringLiteral(
                "Read the centre's picture from these NATS nodes (nats://HOST:PORT, comma-separated, "
                "nearest first) when the centre publishes there"),
            QStringLiteral("URLS")),
      m_busCa(QStringLiteral("bus-ca"), QStringLiteral("The CA certificate (PEM) of the bus nodes"),
              QStringLiteral("FILE"))
{
    // Registration has to come before the command line is parsed, because the parser refuses names
    // it does not know. read() later looks the values up through these same option objects.
    parser.addOption(m_centre);
    parser.addOption(m_worker);
    parser.addOption(m_ca);
    parser.addOption(m_plain);
    parser.addOption(m_bus);
    parser.addOption(m_busCa);
}

bool CentreDeskOptionParser::read(const QCommandLineParser& parser, CentreDeskOptions& out,
                                  QString* error) const
{
    out.workNo = parser.value(m_worker);
    bool ok = false;
    // The number serves for the range check alone; the text is what gets passed on. "0", "65536"
    // and "abc" are refused, and without --worker the default "1000" passes through the same
    // check.
    const uint w = out.workNo.toUInt(&ok);
    if (!ok || w == 0 || w > 65535) {
        *error = QStringLiteral("--worker takes 1 to 65535");
        return false;
    }
    out.plain = parser.isSet(m_plain);
    out.caFile = parser.value(m_ca);
    out.busUrls = parser.value(m_bus);
    out.busCaFile = parser.value(m_busCa);
    // This check and the next come before the test for --centre, so a contradictory command line
    // is refused even when no centre is named.
    if (!out.busUrls.isEmpty() && out.busCaFile.isEmpty()) {
        *error = QStringLiteral("--bus needs --bus-ca");
        return false;
    }
    if (out.plain && !out.caFile.isEmpty()) {
        *error = QStringLiteral("--centre-ca and --insecure-plain exclude each other");
        return false;
    }
    // Never on the command line, where every user of the machine can read it.
    out.password = qEnvironmentVariable("MONVISTA_PASSWORD");
    // Without --centre the read still succeeds, and out.centre keeps what the caller had in it.
    if (!parser.isSet(m_centre))
        return true;
    // The complaint about the address does not name the option, so the prefix is put before it.
    if (!parseHostPort(parser.value(m_centre), false, out.centre, error)) {
        *error = QStringLiteral("--centre: ") + *error;
        return false;
    }
    return true;
}

// QLocale() is the default locale, so useLanguage() must have run before this if it is to decide
// the language.
SignInPrompt signInPrompt(const QString& workNo)
{
    if (QLocale().language() == QLocale::Chinese)
        return {QStringLiteral("签入中心"), QStringLiteral("工号 %1 在中心的密码：").arg(workNo)};
    return {QStringLiteral("Sign in"), QStringLiteral("Password of worker %1 at the centre:").arg(workNo)};
}

std::shared_ptr<RemoteOrvBackend> connectToCentre(const CentreDeskOptions& options, int timeoutMs,
                                                  QString* error)
{
    RemoteCentreOptions remote;
    remote.host = options.centre.host;
    remote.port = options.centre.port;
    remote.workNo = options.workNo;
    remote.password = options.password;
    remote.plain = options.plain;
    remote.caFile = options.caFile;
    remote.busUrls = options.busUrls;
    remote.busCaFile = options.busCaFile;
    // The file name is appended directly, so the folder has to end with a separator. A folder
    // given on the command line must be set before this call for the pins to land there.
    remote.pinFile = platform::programDir() + QStringLiteral("centre-pins.txt");
    if (remote.password.isEmpty()) {
        const QString platform = QGuiApplication::platformName();
        // The cast gives null for an application object without widgets, which cannot show a
        // dialog. Under offscreen and minimal a dialog would open where nobody sees it and block
        // the start.
        const bool display = qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                             platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
        if (display && !options.mayAsk) {
            *error = QStringLiteral("no password: set MONVISTA_PASSWORD (a scripted run does not ask)");
            return nullptr;
        }
        bool ok = false;
        if (display) {
            const SignInPrompt prompt = signInPrompt(options.workNo);
            remote.password = QInputDialog::getText(nullptr, prompt.title, prompt.label, QLineEdit::Password,
                                                    QString(), &ok);
        }
        // Cancelling the dialog and confirming an empty field both leave the password empty, so
        // both end here as a cancelled sign-in.
        if (remote.password.isEmpty()) {
            *error =
                display
                    ? QStringLiteral("sign-in cancelled")
                    : QStringLiteral("no password: set MONVISTA_PASSWORD (there is no display to ask on)");
            return nullptr;
        }
    }
    auto backend = std::make_shared<RemoteOrvBackend>(remote);
    if (!backend->start(timeoutMs, error))
        return nullptr;
    return backend;
}

namespace {

// The status line speaks the window's language; the log keeps the link's own words.
QString shownText(bool up, const QString& text)
{
    // The link's wording is matched by fragments and the first match wins. A message with none of
    // them is shown as a lost connection being retried, so a reworded message in the backend needs
    // its fragment changed here too.
    if (QLocale().language() != QLocale::Chinese)
        return text;
    if (up)
        return QStringLiteral("已连接中心，已签入");
    if (text.contains(QLatin1String("malformed")))
        return QStringLiteral("中心发来的消息有误，正在重新连接");
    if (text.contains(QLatin1String("sign-in refused")))
        return QStringLiteral("中心拒绝签入，正在重试");
    if (text.contains(QLatin1String("signed out")))
        return QStringLiteral("已从中心签出");
    return QStringLiteral("与中心的连接中断，正在重新连接");
}

} // namespace

void reportCentreState(RemoteOrvBackend& backend, QMainWindow* window, const QString& logFile,
                       const std::function<void(bool up)>& onChange)
{
    // The window owns the label. The hook holds it through a QPointer, which turns null when the
    // window takes the label down.
    auto* label = new QLabel(window);
    label->setObjectName(QStringLiteral("lblCentre"));
    window->statusBar()->addPermanentWidget(label);
    QPointer<QLabel> guarded(label);
    auto show = [guarded, logFile, onChange](bool up, const QString& text) {
        // Logging comes first and on the calling thread, so a change is written down even when the
        // label is already gone.
        platform::appendLogLine(logFile, text);
        // The hook runs on the link's thread; the label is changed on its own.
        QLabel* target = guarded.data();
        if (!target)
            return;
        // From another thread the call is queued to the label's event loop; on the label's own
        // thread it runs at once.
        QMetaObject::invokeMethod(target, [guarded, up, text, onChange] {
            if (!guarded)
                return;
            guarded->setText(shownText(up, text));
            // An empty style sheet takes the red away again and returns the label to the theme's
            // colour.
            guarded->setStyleSheet(up ? QString() : QStringLiteral("color: #c00000"));
            if (onChange)
                onChange(up);
        });
    };
    // The backend may have been up before the hook existed, so the current state is reported once
    // by hand, which also runs onChange. Setting the hook first means that a change after the
    // state is read still gets reported.
    backend.setStatusHook(show);
    show(backend.isUp(), backend.statusText());
}

} // namespace host
