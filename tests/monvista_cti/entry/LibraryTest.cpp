// The real add-in library, registered and created by ProgID and started as the host does.

#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MonvistaCtiLibrary, StartedByProgIdShowsTheOnlineStaffAndReleasesOnClose)
{
    QTemporaryDir registryDir;
    const platform::ComponentRegistry registry(registryDir.path());
    QString error;
    ASSERT_TRUE(platform::registerServer(QStringLiteral(MONVISTA_CTI_LIBRARY), &error, registry))
        << error.toStdString();
    EXPECT_EQ(registry.libraryOf(QStringLiteral("monvista.cinclass")), QStringLiteral(MONVISTA_CTI_LIBRARY));
    auto component = platform::CreateObject(QStringLiteral("Monvista.cInClass"), registry, &error);
    ASSERT_NE(component, nullptr) << error.toStdString();

    CtiTestHost host;
    // Loopback multicast group, so the library's own message boxes stay shut.
    host.setParameter(QStringLiteral("CTIIP"), QStringLiteral("239.255.77.1"));
    host.setParameter(QStringLiteral("CTIPOR"), QStringLiteral("47123"));
    host.addStaff(QStringLiteral("1001"), QStringLiteral("6001"), QStringLiteral("Ann"));
    host.addStaff(QStringLiteral("1002"), QStringLiteral("6002"), QStringLiteral("Bob"));
    host.addStaff(QStringLiteral("1003"), QStringLiteral("6003"), QStringLiteral("Cid"),
                  QStringLiteral("OFFLINE"));

    const auto started = platform::callByName(
        component.get(), QStringLiteral("StartMe"),
        {QStringLiteral("Monvista"), QVariant::fromValue<QObject*>(&host.hostInterface()), QVariant()});
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_EQ(started.value.toInt(), 0);

    const auto hwnd = platform::callByName(component.get(), QStringLiteral("GetFormHwnd"));
    ASSERT_TRUE(hwnd.ok);
    QWidget* form = platform::widgetOf(hwnd.value.value<platform::WindowHandle>());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmMain"));
    auto* agents = form->findChild<QWidget*>(QStringLiteral("OcxMain1"));
    ASSERT_NE(agents, nullptr);
    ASSERT_NE(agents->findChild<QTableWidget*>(), nullptr);
    EXPECT_EQ(agents->findChild<QTableWidget*>()->rowCount(), 2);

    form->close();
    EXPECT_EQ(host.hostInterface().HostLoader()->releasedNames(), QStringList{QStringLiteral("Monvista")});
    const auto closed = platform::callByName(component.get(), QStringLiteral("CloseMe"));
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.value.toInt(), 0);
}

} // namespace
