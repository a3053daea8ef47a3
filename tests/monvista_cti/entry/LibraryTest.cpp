// The real add-in library, registered and created by ProgID and started as the host does.

#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// This drives the whole life of the add-in through late-bound calls by method name: register,
// create, StartMe, GetFormHwnd, close the form, CloseMe. A failed ASSERT ends the test at once,
// because each step uses what the one before it produced.
TEST(MonvistaCtiLibrary, StartedByProgIdShowsTheOnlineStaffAndReleasesOnClose)
{
    // The registry gets a temporary folder of its own, which is declared first so that it outlives
    // the registry that reads it.
    QTemporaryDir registryDir;
    const platform::ComponentRegistry registry(registryDir.path());
    QString error;
    ASSERT_TRUE(platform::registerServer(QStringLiteral(MONVISTA_CTI_LIBRARY), &error, registry))
        << error.toStdString();
    // The lookup is in lower case while CreateObject uses mixed case, so both spellings have to
    // reach the same library.
    EXPECT_EQ(registry.libraryOf(QStringLiteral("monvista.cinclass")), QStringLiteral(MONVISTA_CTI_LIBRARY));
    auto component = platform::CreateObject(QStringLiteral("Monvista.cInClass"), registry, &error);
    ASSERT_NE(component, nullptr) << error.toStdString();

    CtiTestHost host;
    // Loopback multicast group, so the library's own message boxes stay shut.
    host.setParameter(QStringLiteral("CTIIP"), QStringLiteral("239.255.77.1"));
    host.setParameter(QStringLiteral("CTIPOR"), QStringLiteral("47123"));
    host.addStaff(QStringLiteral("1001"), QStringLiteral("6001"), QStringLiteral("Ann"));
    host.addStaff(QStringLiteral("1002"), QStringLiteral("6002"), QStringLiteral("Bob"));
    // Cid differs from the other two by the OFFLINE state, which makes him the row that the agent
    // table must leave out.
    host.addStaff(QStringLiteral("1003"), QStringLiteral("6003"), QStringLiteral("Cid"),
                  QStringLiteral("OFFLINE"));

    const auto started = platform::callByName(
        component.get(), QStringLiteral("StartMe"),
        {QStringLiteral("Monvista"), QVariant::fromValue<QObject*>(&host.hostInterface()), QVariant()});
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_EQ(started.value.toInt(), 0);

    const auto hwnd = platform::callByName(component.get(), QStringLiteral("GetFormHwnd"));
    ASSERT_TRUE(hwnd.ok);
    // The returned handle is turned back into a widget pointer, which lets the test inspect the
    // library's form directly.
    QWidget* form = platform::widgetOf(hwnd.value.value<platform::WindowHandle>());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmMain"));
    auto* agents = form->findChild<QWidget*>(QStringLiteral("OcxMain1"));
    ASSERT_NE(agents, nullptr);
    ASSERT_NE(agents->findChild<QTableWidget*>(), nullptr);
    // Three staff were added and one is OFFLINE, so 3 - 1 = 2 rows are expected.
    EXPECT_EQ(agents->findChild<QTableWidget*>()->rowCount(), 2);

    // Closing the form must already release the add-in's name at the host loader. CloseMe comes
    // afterwards to show that it still answers 0 when the form is closed.
    form->close();
    EXPECT_EQ(host.hostInterface().HostLoader()->releasedNames(), QStringList{QStringLiteral("Monvista")});
    const auto closed = platform::callByName(component.get(), QStringLiteral("CloseMe"));
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.value.toInt(), 0);
}

// The add-in's type library: cInClass is the one creatable class and the only one registered;
// cMonitorClass and cCTIInfo are public with their events, and no host can create them. An entry
// an older build left for cMonitorClass goes at registration; the registry file keeps its form.
TEST(MonvistaCtiLibrary, ExposesOneCreatableClassAndTwoPublicOnes)
{
    const QString library = QStringLiteral(MONVISTA_CTI_LIBRARY);
    QString error;
    const QList<platform::PublicClass> classes = platform::publicClasses(library, &error);
    ASSERT_EQ(classes.size(), 3) << error.toStdString();
    const auto signalsOf = [](const QMetaObject* type) {
        QStringList names;
        for (int i = type->methodOffset(); i < type->methodCount(); ++i)
            if (type->method(i).methodType() == QMetaMethod::Signal)
                names << QString::fromLatin1(type->method(i).name());
        return names;
    };
    const struct
    {
        const char* progId;
        bool creatable;
        QStringList events;
    } expected[] = {
        {"Monvista.cInClass", true, {}},
        {"Monvista.cMonitorClass", false, {"AgentStatusTimeout", "ChangeAgentID", "RecordAgentID"}},
        {"Monvista.cCTIInfo", false, {"AgentStatusTimeout"}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].progId);
        EXPECT_EQ(classes[i].progId, QString::fromLatin1(expected[i].progId));
        EXPECT_EQ(classes[i].creatable, expected[i].creatable);
        ASSERT_NE(classes[i].type, nullptr);
        EXPECT_EQ(signalsOf(classes[i].type), expected[i].events);
    }
    EXPECT_GE(classes[0].type->indexOfMethod("GetFormHwnd()"), 0);

    QTemporaryDir registryDir;
    const platform::ComponentRegistry registry(registryDir.path());
    ASSERT_TRUE(registry.registerClass(QStringLiteral("Monvista.cMonitorClass"), library));
    ASSERT_TRUE(platform::registerServer(library, &error, registry)) << error.toStdString();
    EXPECT_EQ(registry.progIds(), QStringList{QStringLiteral("Monvista.cInClass")});
    QFile file(registry.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("classes")});
    EXPECT_EQ(stored.value("classes").toObject().value("Monvista.cInClass").toObject().value("library"),
              QFileInfo(library).absoluteFilePath());
    for (const char* progId : {"Monvista.cMonitorClass", "Monvista.cCTIInfo"}) {
        SCOPED_TRACE(progId);
        EXPECT_EQ(platform::CreateObject(QString::fromLatin1(progId), registry, &error), nullptr);
        EXPECT_EQ(error, QStringLiteral("Class not registered: ") + QString::fromLatin1(progId));
    }
    EXPECT_NE(platform::CreateObject(QStringLiteral("Monvista.cInClass"), registry, &error), nullptr);
}

} // namespace
