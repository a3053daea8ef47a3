/*
 * Calls methods and receives signals by name through Qt's meta-object system. callByName()
 * collects the public methods and slots with the wanted name, and invoke() converts the arguments
 * and makes the call. connectEvent() attaches a SignalSink, which hands the signal's arguments to
 * the handler as variants and writes changed reference arguments back to the emitter. Both
 * directions share parameterType() and convertArgument().
 */
#include "platform/component/LateBinding.h"

#include <QMetaMethod>

#include <vector>

namespace platform {

namespace {

// True for a parameter the receiver can write through, such as "int&".
bool isReferenceParameter(const QMetaMethod& method, int index)
{
    const QByteArray type = method.parameterTypeName(index);
    return type.endsWith('&') && !type.startsWith("const ");
}

// Moc keeps no type for a non-const reference parameter; its type is that of the referred value.
QMetaType parameterType(const QMetaMethod& method, int index)
{
    const QMetaType type = method.parameterMetaType(index);
    if (type.isValid() || !isReferenceParameter(method, index))
        return type;
    // "int&" becomes "int", which is then looked up by name. A type unknown to the meta-type
    // system stays invalid, and invoke() refuses the call.
    QByteArray name = method.parameterTypeName(index);
    name.chop(1);
    return QMetaType::fromName(name);
}

// Brings an argument to the parameter's type, in place; false when it cannot be done.
bool convertArgument(QVariant& arg, QMetaType type)
{
    if (type == QMetaType::fromType<QVariant>())
        return true;
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // For an object pointer an empty or null argument becomes nullptr. A non-null value of
        // another kind, or an object of an unrelated class, is refused.
        const bool holdsObject = arg.metaType().flags().testFlag(QMetaType::PointerToQObject);
        if (arg.isValid() && !holdsObject && !arg.isNull())
            return false;
        QObject* object = holdsObject ? arg.value<QObject*>() : nullptr;
        if (object && !object->metaObject()->inherits(type.metaObject()))
            return false;
        // Rebuilt with the exact pointer type, because the method will read the variant's storage
        // as that pointer.
        arg = QVariant(type, &object);
        return true;
    }
    // An argument without a value becomes the default of the type: 0 for int, an empty text for
    // QString.
    if (!arg.isValid()) {
        arg = QVariant(type);
        return true;
    }
    if (arg.metaType() == type)
        return true;
    // canConvert() looks only at the types, convert() at the value: the text "abc" passes the
    // first for int and fails the second.
    return arg.canConvert(type) && arg.convert(type);
}

// Lists the accepted counts for the error text, such as "1 or 2".
QString describeArity(const std::vector<QMetaMethod>& named)
{
    QStringList counts;
    for (const auto& m : named)
        counts << QString::number(m.parameterCount());
    return counts.join(QStringLiteral(" or "));
}

// Takes the arguments by value: conversion and writes through reference parameters change this
// copy, which goes back to the caller in result.args.
CallResult invoke(QObject* target, const QMetaMethod& method, QVariantList args)
{
    CallResult result;
    // Slot 0 is for the return value and argument i goes in slot i + 1, the layout Qt's meta-call
    // expects. Slot 0 stays null for a void method.
    std::vector<void*> argv(static_cast<size_t>(args.size()) + 1, nullptr);
    for (int i = 0; i < args.size(); ++i) {
        QVariant& arg = args[i];
        const QMetaType type = parameterType(method, i);
        if (!type.isValid() || !convertArgument(arg, type)) {
            result.error = QStringLiteral("%1: argument %2 (%3) cannot be converted to %4")
                               .arg(QString::fromLatin1(method.name()))
                               .arg(i + 1)
                               .arg(QString::fromLatin1(arg.typeName()), QString::fromLatin1(type.name()));
            return result;
        }
        // A QVariant parameter needs the address of the variant itself, other types the address of
        // the value inside it. These pointers lead into args, so the list must not change size
        // before the call returns.
        argv[static_cast<size_t>(i) + 1] = type == QMetaType::fromType<QVariant>() ? &arg : arg.data();
    }
    const QMetaType returnType = method.returnMetaType();
    QVariant ret;
    if (returnType.isValid() && returnType != QMetaType::fromType<void>()) {
        ret = QVariant(returnType);
        argv[0] = ret.data();
    }
    // Runs the method at once in the calling thread, whichever thread the target belongs to.
    QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());
    result.ok = true;
    // For a method returning QVariant, ret is a variant holding a variant; the inner one is handed
    // out.
    result.value = returnType == QMetaType::fromType<QVariant>() ? *static_cast<QVariant*>(ret.data()) : ret;
    result.args = std::move(args);
    return result;
}

} // namespace

CallResult callByName(QObject* target, const QString& name, const QVariantList& args)
{
    CallResult result;
    if (!target) {
        result.error = QStringLiteral("%1: no object").arg(name);
        return result;
    }
    const QMetaObject* meta = target->metaObject();
    std::vector<QMetaMethod> named;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const bool callable = m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot;
        if (callable && m.access() == QMetaMethod::Public &&
            QString::fromLatin1(m.name()).compare(name, Qt::CaseInsensitive) == 0)
            named.push_back(m);
    }
    if (named.empty()) {
        result.error =
            QStringLiteral("%1 has no member '%2'").arg(QString::fromLatin1(meta->className()), name);
        return result;
    }
    // The most derived class comes last in the method table: try its overloads first.
    QString firstError;
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        // Moc lists a method with default arguments once for each count it can be called with, so
        // an exact match also covers calls that leave them out.
        if (it->parameterCount() != args.size())
            continue;
        // Each attempt converts its own copy of args, so a failed overload leaves the values
        // intact for the next.
        CallResult attempt = invoke(target, *it, args);
        if (attempt.ok)
            return attempt;
        // Keeps the reason from the first overload tried. It stays empty if no overload had the
        // right count, and the message then lists the counts.
        if (firstError.isEmpty())
            firstError = attempt.error;
    }
    result.error = firstError.isEmpty()
                       ? QStringLiteral("%1.%2 takes %3 argument(s), %4 given")
                             .arg(QString::fromLatin1(meta->className()), name, describeArity(named))
                             .arg(args.size())
                       : firstError;
    return result;
}

namespace {

// Receives one signal of any signature: the meta-call lands here with the raw argument array.
class SignalSink final : public QObject
{
public:
    SignalSink(const QMetaMethod& signal, EventHandler handler, QObject* parent)
        : QObject(parent), m_signal(signal), m_handler(std::move(handler))
    {
    }

    int qt_metacall(QMetaObject::Call call, int id, void** argv) override
    {
        // The class has no Q_OBJECT, so its only slot is the id just after QObject's own methods.
        // The base call subtracts that number, which leaves 0 for the sink's slot.
        id = QObject::qt_metacall(call, id, argv);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id == 0)
            dispatch(argv);
        // Subtracts the one method handled here, as moc's generated code does for each class
        // level.
        return id - 1;
    }

private:
    void dispatch(void** argv)
    {
        QVariantList args;
        // Each variant holds a copy of the value. argv[0] belongs to the return value, hence i +
        // 1.
        for (int i = 0; i < m_signal.parameterCount(); ++i)
            args << QVariant(parameterType(m_signal, i), argv[i + 1]);
        m_handler(args);
        // Runs after the handler; the size test covers a handler that shortened the list.
        for (int i = 0; i < m_signal.parameterCount() && i < args.size(); ++i) {
            const QMetaType type = parameterType(m_signal, i);
            // A value that cannot be brought back to the parameter's type leaves the emitter's
            // variable as it was.
            if (!isReferenceParameter(m_signal, i) || !convertArgument(args[i], type))
                continue;
            // Replaces the emitter's value in place: the old one is destroyed before the new one
            // is built in the same memory. If a handler sets a bool& argument to true, the emitter
            // finds true after the emit.
            type.destruct(argv[i + 1]);
            type.construct(argv[i + 1], args[i].constData());
        }
    }

    QMetaMethod m_signal;
    EventHandler m_handler;
};

} // namespace

QMetaObject::Connection connectEvent(QObject* source, const QString& eventName, QObject* context,
                                     EventHandler handler, QString* error)
{
    if (!source || !context || !handler) {
        if (error)
            *error = QStringLiteral("%1: no source, context or handler").arg(eventName);
        return {};
    }
    const QMetaObject* meta = source->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // The first signal with the name wins, without regard to its parameters; base class
        // signals come first in the table.
        if (m.methodType() != QMetaMethod::Signal ||
            QString::fromLatin1(m.name()).compare(eventName, Qt::CaseInsensitive) != 0)
            continue;
        // Moving the handler inside the loop is fine because this branch always returns.
        auto* sink = new SignalSink(m, std::move(handler), context);
        // A sink lives as long as both ends: it goes with the context (as its child) and with the source.
        QObject::connect(source, &QObject::destroyed, sink, &QObject::deleteLater);
        // The index just past QObject's methods is the sink's slot, which qt_metacall() sees as 0.
        // The connection must be direct: the argument pointers are valid only during the emit, and
        // writing back works only while the emitter waits. The handler therefore runs in the
        // emitting thread.
        return QMetaObject::connect(source, i, sink, QObject::staticMetaObject.methodCount(),
                                    Qt::DirectConnection);
    }
    if (error)
        *error =
            QStringLiteral("%1 has no event '%2'").arg(QString::fromLatin1(meta->className()), eventName);
    return {};
}

} // namespace platform
