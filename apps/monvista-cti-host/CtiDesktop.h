#pragma once

// The supervisor's CTI desktop on the simulated call centre: the centre with its CTI server and
// feeds on the loopback interface, the CTI settings file the add-in reads, the host interface
// object, the soft phone and the CTI monitor add-in.

#include "apps/monvista-cti-host/CESoftPhone.h"
#include "apps/monvista-cti-host/CtiAddin.h"
#include "host/ctihost/CtiHostInterface.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "sim/servers/SimCallCentre.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace host {

struct CtiDesktopOptions
{
    // The centre as given (size, seed, database, clock, break requests), except that its feeds
    // take their addresses from the centre's parameters, its CTI server asks for the desktop's
    // user and password, and its datagrams carry a key of this run (unless one is given). A
    // ctiPort or queuePort below 0 takes a free port.
    sim::SimCallCentreOptions centre;
    // The add-in's library; empty when the program serves the class itself.
    QString addinLibrary;
    // Where SystemDB.ini is written; empty: the program folder, where the add-in reads it.
    QString componentFolder;
    QString logFolder;
    // Set: the desktop of a shared centre, which runs no centre of its own and takes the CTI
    // server and its token from what the centre granted at sign-in.
    std::optional<CentreGrant> shared;
    // Every notice (notice()) is handed here as well, once it is in the host's log.
    std::function<void(const QString&)> onNotice;
    // With shared: the signed-in link, through which the add-in's database calls go (the centre
    // hands out no database account).
    std::shared_ptr<RemoteOrvBackend> remote;
};

class CtiDesktop final
{
public:
    static constexpr auto kProgId = "Monvista.cInClass";
    static constexpr auto kStartName = "Monvista";
    static constexpr auto kCtiUser = "monvista";
    // The supervisor's own extension (the agents' extensions start at 60001).
    static constexpr auto kSupervisorDn = "8001";

    explicit CtiDesktop(CtiDesktopOptions options);
    ~CtiDesktop();
    CtiDesktop(const CtiDesktop&) = delete;
    CtiDesktop& operator=(const CtiDesktop&) = delete;

    // Starts everything in order; false with the reason (never holding a password).
    bool start(QString* error);
    // The add-in's window; nullptr before start() or when it has none.
    QWidget* form() { return m_addin ? m_addin->window() : nullptr; }
    // A shared centre that came back may hand out another CTI account: the settings file follows it.
    bool updateGrant(const CentreGrant& grant, QString* error);
    // Closes the add-in (its window unloads and logs out of the CTI server first).
    void close();

    // What the user must hear of without a box: written to the host's log (once it runs) and
    // handed to options.onNotice. The centre's warnings come this way at start.
    void notice(const QString& text);
    QStringList notices() const { return m_notices; }

    // Only without a shared centre.
    sim::SimCallCentre& centre() { return *m_centre; }
    CtiHostInterface& hostInterface() { return *m_hostInterface; }
    CESoftPhone& softPhone() { return m_softPhone; }
    QString systemDbPath() const;

private:
    bool startCentre(QString* error);
    bool writeSystemDb(QString* error) const;
    bool startHostInterface(QString* error);
    bool startAddin(QString* error);
    quint64 sharedFeedKey() const;

    CtiDesktopOptions m_options;
    QString m_ctiPassword;
    std::unique_ptr<sim::SimCallCentre> m_centre;
    std::unique_ptr<CtiHostInterface> m_hostInterface;
    CESoftPhone m_softPhone;
    int m_softPhoneCookie = 0;
    std::unique_ptr<CtiAddin> m_addin;
    QStringList m_notices;
};

} // namespace host
