// A component library for the tests: two classes, operations with plain, by-reference and
// object arguments, and an event with a result argument.

#include "platform/component/ComponentLibrary.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace {

class Calculator final : public QObject
{
    Q_OBJECT
public:
    // The overloads differ only in their number of parameters, which is what a call by name has to
    // choose between.
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE int Add(int a, int b, int c) { return a + b + c; }
    Q_INVOKABLE QString Greet(const QString& name) { return QStringLiteral("Hello ") + name; }
    Q_INVOKABLE void Append(QString& text) { text += QStringLiteral("!"); }
    Q_INVOKABLE QVariant Echo(const QVariant& value) { return value; }
    // A null object is a valid argument and gives an empty name.
    Q_INVOKABLE QString NameOf(QObject* object) { return object ? object->objectName() : QString(); }
    Q_INVOKABLE int Fire(const QString& text)
    {
        // Starts at 0 so that an event nobody handles returns 0. A connected handler can overwrite
        // it through the reference, provided it runs before the emit returns.
        int result = 0;
        Q_EMIT Fired(text, result);
        return result;
    }

Q_SIGNALS:
    void Fired(const QString& text, int& result);
};

class Counter final : public QObject
{
    Q_OBJECT
public:
    // Incremented before it is returned, so a new counter answers 1 first and then 2.
    Q_INVOKABLE int Next() { return ++m_count; }

private:
    int m_count = 0;
};

// Each function makes a new object per call, so two counters created under the same ProgID keep
// separate counts.
const platform::ComponentClass kClasses[] = {
    {"TestLib.Calculator", []() -> QObject* { return new Calculator; }},
    {"TestLib.Counter", []() -> QObject* { return new Counter; }},
};

} // namespace

MONVISTA_COMPONENT_LIBRARY(kClasses)

#include "TestComponentModule.moc"
