/*
 * Checks calls and event connections made purely by name on an object that the test sees only as a
 * QObject. SetUp registers the test module and creates its calculator; callByName then converts a
 * list of variants, runs the matching method and returns success, value, arguments and error
 * together. Events take the opposite path: the handler gets the arguments as a list and answers by
 * changing it.
 */
#include "platform/component/LateBinding.h"
#include "platform/component/ComponentFactory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The calculator of the test library, reached only by name as a host would.
class LateBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(registerServer(QStringLiteral(TEST_COMPONENT_MODULE), &error, m_registry))
            << error.toStdString();
        // Creation needs the registration above. A failed assertion in SetUp makes the test body
        // be skipped, so the tests can use m_calc without checking it.
        m_calc = CreateObject("TestLib.Calculator", m_registry, &error);
        ASSERT_TRUE(m_calc) << error.toStdString();
    }

    QTemporaryDir m_dir;
    ComponentRegistry m_registry{m_dir.path()};
    std::unique_ptr<QObject> m_calc;
};

TEST_F(LateBindingTest, CallsConvertArgumentsAndPickTheOverloadByArity)
{
    QObject named;
    named.setObjectName("phone");
    struct Case
    {
        const char* name;
        QVariantList args;
        QVariant expected;
    } cases[] = {
        {"Add", {2, 3}, 5},
        {"add", {2, 3, 4}, 9},
        {"Add", {"20", 1.0}, 21},
        {"Greet", {"Li"}, "Hello Li"},
        {"Greet", {42}, "Hello 42"},
        {"Echo", {QVariantList{1, "x"}}, QVariantList{1, "x"}},
        {"NameOf", {QVariant::fromValue<QObject*>(&named)}, "phone"},
        {"NameOf", {QVariant()}, ""},
    };
    // The two Add overloads are told apart by argument count: three values give 2 + 3 + 4 = 9.
    // Values are converted as well, so "20" and 1.0 add up to 21, and an empty variant reaches
    // NameOf as a null pointer.
    for (const auto& c : cases) {
        const CallResult r = callByName(m_calc.get(), c.name, c.args);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

TEST_F(LateBindingTest, ByReferenceArgumentsComeBackChanged)
{
    const CallResult r = callByName(m_calc.get(), "Append", {"Start"});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.value.isValid());
    // The changed text comes back in the result's args, while a void method leaves value invalid.
    EXPECT_EQ(r.args, QVariantList{"Start!"});
}

TEST_F(LateBindingTest, FailuresNameTheProblem)
{
    struct Case
    {
        const char* name;
        QVariantList args;
        const char* expectedError;
    } cases[] = {
        {"ReleaseDll", {"x"}, "no member 'ReleaseDll'"},
        {"Add", {1}, "takes 2 or 3 argument(s), 1 given"},
        {"Add", {"two", 3}, "argument 1"},
        {"NameOf", {QVariant::fromValue(42)}, "argument 1"},
        {"deleteLater", {}, ""}, // a public slot of QObject itself is callable
    };
    for (const auto& c : cases) {
        const CallResult r = callByName(m_calc.get(), c.name, c.args);
        // An empty expected error marks a call that must succeed. deleteLater only posts the
        // deletion, and when m_calc deletes the object first, Qt drops the pending event.
        if (*c.expectedError == 0) {
            EXPECT_TRUE(r.ok) << c.name;
            continue;
        }
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.error.contains(c.expectedError)) << c.name << ": " << r.error.toStdString();
    }
    EXPECT_FALSE(callByName(nullptr, "Add", {1, 2}).ok);
}

TEST_F(LateBindingTest, EventHandlersSeeArgumentsAndSetResults)
{
    QString seen;
    {
        QObject context;
        QString error;
        const auto connection = connectEvent(
            m_calc.get(), "fired", &context,
            [&seen](QVariantList& args) {
                seen = args.value(0).toString();
                // Index 1 is the event's int reference. The value written here must be back in
                // Fire's local variable before Fire returns it, so the handler has to run during
                // the emit.
                args[1] = 7;
            },
            &error);
        ASSERT_TRUE(connection) << error.toStdString();
        EXPECT_EQ(callByName(m_calc.get(), "Fire", {"ring"}).value.toInt(), 7);
        EXPECT_EQ(seen, "ring");
    }
    // The handler went with its context: the event fires unanswered.
    EXPECT_EQ(callByName(m_calc.get(), "Fire", {"again"}).value.toInt(), 0);
    EXPECT_EQ(seen, "ring");

    QObject context;
    QString error;
    // An unknown event gives a connection that tests false, and the error names the event.
    EXPECT_FALSE(connectEvent(
        m_calc.get(), "NoSuchEvent", &context, [](QVariantList&) {}, &error));
    EXPECT_TRUE(error.contains("NoSuchEvent"));
}

} // namespace
