#include "tests/apps/CtiDesktopFixture.h"

#include "monvista_cti/entry/FrmMain.h"
#include "monvista_cti/entry/cInClass.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/core/ProgramDir.h"
#include "sim/db/SimDatabase.h"
#include "sim/model/SimTopology.h"
#include "tests/platform/multicast/MulticastProbe.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

namespace {

// Both the seeding and the started backend use this, so the agents in the database and in the
// running model agree.
sim::SimConfig centreConfig()
{
    sim::SimConfig config;
    config.agents = CtiDesktopTest::kAgents;
    config.seed = 3;
    return config;
}

quint16 freeTcpPort()
{
    QTcpServer server;
    // Port 0 lets the system choose; the port is released again when the server goes out of scope.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

void CtiDesktopTest::SetUp()
{
    const QString problem = multicast_test::loopbackMulticastProblem();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    ASSERT_TRUE(m_dir.isValid());
    m_clock =
        std::make_shared<sim::ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch());
    m_dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
    // The program folder holds the add-in's settings file, as it does for the host program.
    m_previousProgramDir = platform::programDir();
    platform::setProgramDir(m_dir.path());
    platform::ComponentRegistry::setDefaultFolder(m_dir.filePath(QStringLiteral("registry")));
    // Lets the add-in's class be created inside the test process under its ProgID, without a
    // separate library.
    platform::registerClassFactory(QString::fromLatin1(host::CtiDesktop::kProgId),
                                   []() -> QObject* { return new cInClass; });
    seedCentre();
}

void CtiDesktopTest::TearDown()
{
    // The desktop goes first, while the class factory, registry folder and program folder it was
    // started with are still in place.
    m_desktop.reset();
    platform::revokeClassFactory(QString::fromLatin1(host::CtiDesktop::kProgId));
    platform::ComponentRegistry::setDefaultFolder(QString());
    platform::setProgramDir(m_previousProgramDir);
}

// The centre's own seed, then this run's groups and ports.
void CtiDesktopTest::seedCentre()
{
    const QString name = QStringLiteral("cti-desktop-test-seed");
    {
        QString error;
        ASSERT_TRUE(sim::openDatabase(sim::parseDbUrl(m_dbUrl), name, &error)) << error.toStdString();
        QSqlDatabase db = QSqlDatabase::database(name);
        const sim::SimConfig config = centreConfig();
        ASSERT_TRUE(sim::createSchema(db, &error) &&
                    sim::seedDatabase(db, sim::buildTopology(config), config, &error))
            << error.toStdString();
        // Ports are picked anew for each run, so they do not clash with fixed ports already taken
        // on the machine.
        const QList<QPair<QString, QString>> parameters{
            {"CTIIP", "239.255.78.12"},
            {"CTIPOR", QString::number(multicast_test::freeUdpPort())},
            {"AUXIP", "239.255.78.64"},
            {"AUXPOR", QString::number(multicast_test::freeUdpPort())},
            {"AUXLOC", QString::number(multicast_test::freeUdpPort())},
            {"QUEIP", "127.0.0.1"},
            {"QUEPOT", QString::number(freeTcpPort())},
            {"AUXLMT", "1"},
            {"SOFAGN", "0"},
        };
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.prepare(QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = ? WHERE PARAMETER_ID = ?")));
        for (const auto& [id, value] : parameters) {
            // Values bind in the order of the placeholders: the new value first, then the ID.
            q.addBindValue(value);
            q.addBindValue(id);
            ASSERT_TRUE(q.exec()) << id.toStdString();
            // An UPDATE that matches no row still succeeds, so the row count is what reveals a
            // parameter the seed did not create.
            ASSERT_EQ(q.numRowsAffected(), 1) << id.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A failed ASSERT leaves only this function, so a caller that must stop as well has to check for
// it.
void CtiDesktopTest::startDesktop(const QString& library)
{
    host::CtiDesktopOptions o;
    o.centre.backend.config = centreConfig();
    o.centre.backend.dbUrl = m_dbUrl;
    o.centre.backend.clock = m_clock;
    o.centre.backend.tickMs = 0;
    o.centre.ctiPort = 0;
    o.centre.aux.requestsPerAgentHour = 0; // only the requests a test sends
    o.centre.aux.secondSupervisor = false;
    o.addinLibrary = library;
    o.logFolder = m_dir.filePath(QStringLiteral("log"));
    m_desktop = std::make_unique<host::CtiDesktop>(o);
    QString error;
    ASSERT_TRUE(m_desktop->start(&error)) << error.toStdString();
    // Only the built-in form gives access to the control. With a library m_control is not set
    // here, so reportShown() and waitForReport() need a start without one.
    if (library.isEmpty()) {
        auto* form = qobject_cast<FrmMain*>(m_desktop->form());
        ASSERT_NE(form, nullptr);
        m_control = form->state().OcxMain1;
    }
    ASSERT_NE(m_desktop->form(), nullptr);
    seconds(1); // the first pass only takes the picture
}

void CtiDesktopTest::seconds(int n)
{
    // Each second is a separate step with the clock moved first, so 5 means five passes of the
    // centre and not one jump. Pending Qt events are handled once, after the last step.
    for (int i = 0; i < n; ++i) {
        m_clock->advance(1000);
        m_desktop->centre().advance();
    }
    QCoreApplication::processEvents();
}

quint16 CtiDesktopTest::idleAgent()
{
    return model([](sim::CallCentreModel& m) -> quint16 {
        for (int i = 0; i < m.agentCount(); ++i) {
            if (m.agent(i).status == sim::StatusIdle)
                return m.topology().agents[i].workNo;
        }
        // No idle agent was found; real work numbers start at 1001.
        return 0;
    });
}

quint16 CtiDesktopTest::statusOf(quint16 workNo)
{
    // Expects a work number of this centre, as the index is used directly.
    return model([&](sim::CallCentreModel& m) { return m.agent(m.agentIndexOf(workNo)).status; });
}

QString CtiDesktopTest::extensionOf(quint16 workNo)
{
    return model(
        [&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(workNo)].extension; });
}

QString CtiDesktopTest::reportShown(const QString& extension) const
{
    const int row = m_control->rowOfExtension(extension);
    // An extension without a row gives an empty text, which no report number equals, so waiting
    // simply goes on.
    return row < 0 ? QString() : m_control->cellText(row, platform::OcxMain::ColReport);
}

bool CtiDesktopTest::waitForReport(const QString& extension, int report)
{
    // Events keep running while this polls, but the simulated clock stands still; a report that
    // depends on model time needs seconds() first.
    return QTest::qWaitFor([&] { return reportShown(extension) == QString::number(report); }, kWaitMs);
}
