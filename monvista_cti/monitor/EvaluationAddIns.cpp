#include "monvista_cti/monitor/EvaluationAddIns.h"

#include "host/ctihost/CtiHostInterface.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/ComponentRegistry.h"

#include <QMutex>

namespace {

QMutex& startsMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<EvaluationStart>& starts()
{
    static QList<EvaluationStart> list;
    return list;
}

qint32 recordStart(EvaluationStart start, const QVariant& hostObject)
{
    auto* hostInterface = qobject_cast<host::CtiHostInterface*>(hostObject.value<QObject*>());
    start.hadHost = hostInterface != nullptr;
    if (hostInterface && hostInterface->HostLogger())
        hostInterface->HostLogger()->WriteLine(start.progId + QStringLiteral(" evaluation of staff ") +
                                               start.staffId + QStringLiteral(" for ") + start.argument);
    QMutexLocker lock(&startsMutex());
    starts().append(std::move(start));
    return 0;
}

template <typename AddIn>
void registerUnlessInstalled()
{
    const QString progId = QString::fromLatin1(AddIn::kProgId);
    if (platform::ComponentRegistry().libraryOf(progId).isEmpty())
        platform::registerClassFactory(progId, [] { return new AddIn; });
}

} // namespace

qint32 VettoraNowKH::StartMe(QVariant& hostObject, const QString& argument, const QString& staffId,
                             qint16 mode)
{
    return recordStart({QString::fromLatin1(kProgId), argument, staffId, mode, false}, hostObject);
}

qint32 VettorilNowKH::StartMe(QVariant& hostObject, const QString& argument, const QString& staffId)
{
    return recordStart({QString::fromLatin1(kProgId), argument, staffId, -1, false}, hostObject);
}

void registerEvaluationAddIns()
{
    registerUnlessInstalled<VettoraNowKH>();
    registerUnlessInstalled<VettorilNowKH>();
}

void revokeEvaluationAddIns()
{
    platform::revokeClassFactory(QString::fromLatin1(VettoraNowKH::kProgId));
    platform::revokeClassFactory(QString::fromLatin1(VettorilNowKH::kProgId));
}

QList<EvaluationStart> evaluationStarts()
{
    QMutexLocker lock(&startsMutex());
    return starts();
}

void clearEvaluationStarts()
{
    QMutexLocker lock(&startsMutex());
    starts().clear();
}
