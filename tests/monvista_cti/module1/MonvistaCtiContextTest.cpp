// The add-in's context: the parameter reader over the host it is bound to, and the host calls
// skipped once the host objects are gone.

#include "monvista_cti/module1/MonvistaCtiContext.h"

#include "host/ctihost/CtiLogger.h"
#include "monvista_cti/texts/ResourceTexts.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(MonvistaCtiContext, ParametersAreMatchedTrimmedAndUpperCasedAsABoundValue)
{
    CtiTestHost host;
    const std::shared_ptr<MonvistaCtiContext> context = host.makeContext();
    const MonvistaCtiContext& c = *context;
    host.setParameter(QStringLiteral(" quehei "), QStringLiteral("800"));
    host.setParameter(QStringLiteral("CTIIP"), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(c.GetParameter(QStringLiteral("QUEHEI")), QStringLiteral("800"));
    EXPECT_EQ(c.GetParameter(QStringLiteral(" quehei")), QStringLiteral("800"));
    EXPECT_EQ(c.exactParameter(QStringLiteral("QUEHEI")), QString()) << "the exact match does not trim";
    EXPECT_EQ(c.exactParameter(QStringLiteral("CTIIP")), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(c.GetParameter(QStringLiteral("NOSUCH")), QString());
    // A quote in the identifier is a value, not statement text.
    EXPECT_EQ(c.GetParameter(QStringLiteral("X' OR '1'='1")), QString());
    context->dropHostObjects();
    EXPECT_EQ(c.GetParameter(QStringLiteral("CTIIP")), QString()) << "no connection gives the empty text";
}

// Two add-ins in one process each read the host they were started with.
TEST(MonvistaCtiContext, TwoContextsKeepTheirOwnHost)
{
    CtiTestHost first;
    CtiTestHost second;
    first.setParameter(QStringLiteral("QUEHEI"), QStringLiteral("800"));
    second.setParameter(QStringLiteral("QUEHEI"), QStringLiteral("900"));
    const auto a = first.makeContext();
    const auto b = second.makeContext();
    EXPECT_EQ(a->GetParameter(QStringLiteral("QUEHEI")), QStringLiteral("800"));
    EXPECT_EQ(b->GetParameter(QStringLiteral("QUEHEI")), QStringLiteral("900"));
    a->dropHostObjects();
    EXPECT_EQ(a->GetParameter(QStringLiteral("QUEHEI")), QString());
    EXPECT_EQ(b->GetParameter(QStringLiteral("QUEHEI")), QStringLiteral("900"));
}

TEST(MonvistaCtiContext, HostCallsAreSkippedOnceTheHostObjectsAreGone)
{
    CtiTestHost host;
    const auto context = host.makeContext();
    QSignalSpy lines(host.hostInterface().HostLogger(), &host::CtiLogger::lineWritten);
    context->writeLine(QStringLiteral("one"));
    EXPECT_EQ(context->toText(QVariant(12)), QStringLiteral("12"));
    EXPECT_EQ(context->toLong(QVariant(12)), 12);
    context->dropHostObjects();
    context->writeLine(QStringLiteral("two"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toString(), QStringLiteral("one"));
    EXPECT_EQ(context->hostLogger(), nullptr);
    EXPECT_EQ(context->toText(QVariant(12)), QString());
    EXPECT_EQ(context->toLong(QVariant(12)), 0);
    EXPECT_EQ(context->appTitle(), Module1::LoadResString(101)) << "only the host objects go";

    // A host that goes away on its own is forgotten as well.
    auto other = std::make_unique<CtiTestHost>();
    const auto orphan = other->makeContext();
    other.reset();
    EXPECT_EQ(orphan->hostInterface(), nullptr);
    EXPECT_EQ(orphan->connection(), nullptr);
    EXPECT_EQ(orphan->GetParameter(QStringLiteral("QUEHEI")), QString());
}

} // namespace
