#include "host/centre/MessageGate.h"
#include "tests/support/RemoteObjectsMessage.h"

#include <QIODevice>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace {

using host::wire::SourceMessages;
using host::wire::StreamBounds;

bool admitted(const SourceMessages& policy, const QByteArray& bytes)
{
    StreamBounds in(bytes, QDataStream::LittleEndian);
    quint16 kind = 0;
    return in.u16(kind) && policy.admits(kind, in);
}

const QString kName = QStringLiteral("Session");

// A source with an event (int, bytes), one without arguments and one text property.
TEST(SourceMessages, AdmitsWhatASourceSendsAndNothingElse)
{
    const SourceMessages policy({{QMetaType::Int, QMetaType::QByteArray}, {}}, {QMetaType::QString});
    const auto invoke = [](quint32 index, const QVariantList& args, qint32 property = -1) {
        return remoteObjectsContent(6, [&](QDataStream& out) {
            out << kName << qint32(QMetaObject::InvokeMetaMethod) << index << quint32(args.size());
            for (const QVariant& a : args)
                out << a;
            out << qint32(-1) << property;
        });
    };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool admit;
    };
    const Case cases[] = {
        {"handshake", remoteObjectsContent(1, [](QDataStream& out) { out << QStringLiteral("QtRO 2.0"); }),
         true},
        {"handshake with a byte after it",
         remoteObjectsContent(1, [](QDataStream& out) { out << QStringLiteral("QtRO 2.0") << qint8(0); }),
         false},
        {"object list",
         remoteObjectsContent(
             9, [](QDataStream& out) { out << quint32(1) << kName << kName << QByteArray("c595ecc9"); }),
         true},
        {"object list of 268435456",
         remoteObjectsContent(9, [](QDataStream& out) { out << quint32(1u << 28) << kName; }), false},
        {"init with its property",
         remoteObjectsContent(
             2, [](QDataStream& out) { out << kName << quint32(1) << QVariant(QStringLiteral("x")); }),
         true},
        {"init without its property",
         remoteObjectsContent(2, [](QDataStream& out) { out << kName << quint32(0); }), false},
        {"init with a number for the text",
         remoteObjectsContent(2, [](QDataStream& out) { out << kName << quint32(1) << QVariant(7); }), false},
        {"event", invoke(0, {QVariant(5), QVariant(QByteArray("abc"))}), true},
        {"event without arguments", invoke(1, {}), true},
        // What Qt Remote Objects sends after a signal with two arguments more.
        {"event with an earlier one's argument left over", invoke(1, {QVariant(QByteArray("x"))}), true},
        {"event with a malformed leftover", invoke(1, {QVariant(QByteArray("x"))}).chopped(12), false},
        {"event short of an argument", invoke(0, {QVariant(5)}), false},
        {"event with bytes for the number", invoke(0, {QVariant(QByteArray()), QVariant(QByteArray())}),
         false},
        {"event the source does not have", invoke(2, {}), false},
        {"event carrying a property's value", invoke(1, {}, 0), false},
        {"answer",
         remoteObjectsContent(
             7,
             [](QDataStream& out) {
                 out << kName << qint32(3) << QVariant(QVariantMap{{QStringLiteral("ok"), true}});
             }),
         true},
        {"answer of a list of 4294967295",
         remoteObjectsContent(7,
                              [](QDataStream& out) {
                                  out << kName << qint32(3) << quint32(QMetaType::QVariantList) << qint8(0)
                                      << quint32(0xFFFFFFFF);
                              }),
         false},
        {"property change",
         remoteObjectsContent(
             8, [](QDataStream& out) { out << kName << quint32(0) << QVariant(QStringLiteral("y")); }),
         true},
        {"change of a property it does not have",
         remoteObjectsContent(
             8, [](QDataStream& out) { out << kName << quint32(1) << QVariant(QStringLiteral("y")); }),
         false},
        {"ping", remoteObjectsContent(10, [](QDataStream& out) { out << kName; }), true},
        {"dynamic init", remoteObjectsContent(3, [](QDataStream& out) { out << kName; }), false},
        {"a replica's acquisition", remoteObjectsContent(4, [](QDataStream& out) { out << kName << false; }),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admitted(policy, c.bytes), c.admit) << c.name;
}

} // namespace
