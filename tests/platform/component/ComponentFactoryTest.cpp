/*
 * Checks how components are registered under ProgIDs, created from a real module and published as
 * running objects. The fixture tests work on a registry kept in a temporary directory: entries are
 * written by hand or by the module's own registration, then CreateObject turns a ProgID into an
 * object that is called by name. Class factories and running objects are set through functions
 * that take no registry, so the tests revoke what they add or let the object's destruction remove
 * it.
 */
#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/component/RunningObjectTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class ComponentFactoryTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // Members are initialised in declaration order, so the directory must stay declared above the
    // registry that takes its path.
    ComponentRegistry m_registry{m_dir.path()};
    const QString m_module = QStringLiteral(TEST_COMPONENT_MODULE);
};

TEST_F(ComponentFactoryTest, RegistryKeepsProgIdsWithoutRegardToCase)
{
    ASSERT_TRUE(m_registry.registerClass("Demo.Thing", "/opt/a/libthing.so"));
    EXPECT_EQ(m_registry.libraryOf("demo.THING"), "/opt/a/libthing.so");
    // Registering again under another spelling replaces the entry instead of adding a second.
    ASSERT_TRUE(m_registry.registerClass("DEMO.thing", "/opt/b/libthing.so"));
    EXPECT_EQ(m_registry.progIds(), QStringList{"DEMO.thing"});
    // A second registry over the same directory finds the replaced entry, which shows that it is
    // stored there and not only in m_registry.
    EXPECT_EQ(ComponentRegistry(m_dir.path()).libraryOf("Demo.Thing"), "/opt/b/libthing.so");
    ASSERT_TRUE(m_registry.unregisterClass("demo.thing"));
    EXPECT_TRUE(m_registry.libraryOf("Demo.Thing").isEmpty());
}

TEST_F(ComponentFactoryTest, RegistryRefusesMalformedProgIds)
{
    // The last ProgID is well formed but 42 characters long (2 + 26 + 14), so it is its length
    // that must be refused.
    for (const char* bad : {"", "NoDot", ".Lead", "Trail.", "Two..Dots", "1Digit.First", "Sp ace.X", "../x.y",
                            "A.abcdefghijklmnopqrstuvwxyzabcdefghijklmn"}) {
        QString error;
        EXPECT_FALSE(m_registry.registerClass(bad, "/x.so", &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_TRUE(m_registry.progIds().isEmpty());
}

TEST_F(ComponentFactoryTest, SelfRegistrationThenCreateByProgId)
{
    QString error;
    ASSERT_TRUE(registerServer(m_module, &error, m_registry)) << error.toStdString();
    QStringList ids = m_registry.progIds();
    // Sorted first, so the check does not depend on the order in which the registry lists its
    // entries.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"TestLib.Calculator", "TestLib.Counter"}));

    auto calc = CreateObject("testlib.calculator", m_registry, &error);
    ASSERT_TRUE(calc) << error.toStdString();
    EXPECT_EQ(callByName(calc.get(), "Add", {2, 3}).value.toInt(), 5);
    EXPECT_EQ(componentLibraryPath(calc.get()), QFileInfo(m_module).absoluteFilePath());

    // Each CreateObject is a new instance.
    auto first = CreateObject("TestLib.Counter", m_registry);
    auto second = CreateObject("TestLib.Counter", m_registry);
    ASSERT_TRUE(first && second);
    callByName(first.get(), "Next");
    // The first counter has been advanced twice and the second once; a count shared between them
    // would make the next line see 3.
    EXPECT_EQ(callByName(first.get(), "Next").value.toInt(), 2);
    EXPECT_EQ(callByName(second.get(), "Next").value.toInt(), 1);

    ASSERT_TRUE(unregisterServer(m_module, &error, m_registry)) << error.toStdString();
    EXPECT_TRUE(m_registry.progIds().isEmpty());
    EXPECT_FALSE(CreateObject("TestLib.Calculator", m_registry, &error));
    EXPECT_TRUE(error.contains("not registered"));
}

TEST_F(ComponentFactoryTest, CreateReportsBrokenRegistrations)
{
    const QString plainFile = m_dir.filePath("notalibrary.so");
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    // Registration accepts all three entries; the trouble must surface in CreateObject. One file
    // is missing, one is not a library, and one is a real module that offers no class of that
    // name.
    ASSERT_TRUE(m_registry.registerClass("Broken.Missing", m_dir.filePath("gone.so")));
    ASSERT_TRUE(m_registry.registerClass("Broken.Plain", plainFile));
    ASSERT_TRUE(m_registry.registerClass("Broken.Unserved", m_module));
    for (const char* progId : {"Broken.Missing", "Broken.Plain", "Broken.Unserved"}) {
        QString error;
        EXPECT_FALSE(CreateObject(progId, m_registry, &error)) << progId;
        EXPECT_FALSE(error.isEmpty()) << progId;
    }
    QString error;
    EXPECT_FALSE(registerServer(plainFile, &error, m_registry));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ComponentFactoryTest, InProcessFactoryWinsOverRegistry)
{
    ASSERT_TRUE(registerServer(m_module, nullptr, m_registry));
    registerClassFactory("TestLib.Counter", [] {
        auto* object = new QObject;
        object->setObjectName("local");
        return object;
    });
    auto local = CreateObject("TESTLIB.COUNTER", m_registry);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->objectName(), "local");
    // The factory is not tied to m_registry, so it must be revoked before the module's class can
    // be reached again, and would otherwise still answer in later tests of the same process.
    revokeClassFactory("testlib.counter");
    auto loaded = CreateObject("TestLib.Counter", m_registry);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(callByName(loaded.get(), "Next").ok);
}

TEST(RunningObjectTableTest, GetObjectFindsTheLatestLiveRegistration)
{
    QString error;
    EXPECT_EQ(GetObject("Phone.Soft", &error), nullptr);
    EXPECT_TRUE(error.contains("Phone.Soft"));

    QObject older, newer;
    const int oldCookie = registerRunningObject("Phone.Soft", &older);
    int newCookie = 0;
    {
        QObject shortLived;
        newCookie = registerRunningObject("phone.soft", &shortLived);
        ASSERT_NE(newCookie, 0);
        EXPECT_EQ(GetObject("PHONE.SOFT"), &shortLived);
    }
    // A destroyed instance leaves the table by itself.
    EXPECT_EQ(GetObject("Phone.Soft"), &older);
    // The cookie's object is already gone, and either result of the revoke is accepted. The check
    // fails only if the revoke reports success and the older object is then no longer found.
    EXPECT_FALSE(revokeRunningObject(newCookie) && GetObject("Phone.Soft") != &older);

    newCookie = registerRunningObject("Phone.Soft", &newer);
    EXPECT_EQ(GetObject("Phone.Soft"), &newer);
    EXPECT_TRUE(revokeRunningObject(newCookie));
    // A cookie works once: the second revoke reports false and leaves the older registration
    // alone.
    EXPECT_FALSE(revokeRunningObject(newCookie));
    EXPECT_EQ(GetObject("Phone.Soft"), &older);
    EXPECT_TRUE(revokeRunningObject(oldCookie));
    EXPECT_EQ(GetObject("Phone.Soft"), nullptr);

    // A cookie of 0 means refused, here for a null object and then for a malformed ProgID.
    EXPECT_EQ(registerRunningObject("Phone.Soft", nullptr), 0);
    EXPECT_EQ(registerRunningObject("no progid", &older), 0);
}

} // namespace
