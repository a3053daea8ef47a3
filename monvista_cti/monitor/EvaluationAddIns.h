#pragma once

// Stand-ins of the two quality evaluation add-ins, "Vettora.cNowKH" (one agent) and
// "Vettoril.cNowKH" (an agent list), served in-process by class factories where no installed
// library serves them. Each start is recorded and noted in the host's log; the host object is
// handed back as it came.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

struct EvaluationStart
{
    QString progId;
    QString argument; // the request's fourth argument, as passed
    QString staffId;
    qint32 mode = -1; // the single-agent add-in's fourth argument; -1 for the list add-in
    bool hadHost = false;
};

class VettoraNowKH final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kProgId = "Vettora.cNowKH";
    using QObject::QObject;
    Q_INVOKABLE qint32 StartMe(QVariant& hostObject, const QString& argument, const QString& staffId,
                               qint16 mode);
};

class VettorilNowKH final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kProgId = "Vettoril.cNowKH";
    using QObject::QObject;
    Q_INVOKABLE qint32 StartMe(QVariant& hostObject, const QString& argument, const QString& staffId);
};

// Registers the stand-ins for every ProgID the component registry does not serve.
void registerEvaluationAddIns();
void revokeEvaluationAddIns();

// Every start since the last clear, oldest first.
QList<EvaluationStart> evaluationStarts();
void clearEvaluationStarts();
