#pragma once

// The add-in's entry class ("Monvista.cInClass"): the host starts it with its interface object,
// asks for the window's handle and lets it go with CloseMe. Every operation returns a 32-bit integer.
// It makes the add-in's context and hands it to the window it loads.

#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class FrmMain;

class cInClass final : public QObject
{
    Q_OBJECT
public:
    using PartsFactory = std::function<std::unique_ptr<FrmMainParts>()>;

    // The parts FrmMain gets when it loads: the product's unless a factory is given (tests).
    explicit cInClass(PartsFactory partsFactory = {}, QObject* parent = nullptr);
    ~cInClass() override;

    // 0. Keeps the host's services and loads FrmMain (hidden). A host object that is missing or
    // of another kind gives -1 with the reason in LastError(), where a COM host would see an error.
    Q_INVOKABLE qint32 StartMe(QString& StartName, QVariant& ObjInterFace, QVariant& StartPara);
    // FrmMain's window handle; loads the window first when it is not loaded.
    Q_INVOKABLE quintptr GetFormHwnd();
    // 0. Drops the database connection, the host interface object and the conversion helper from
    // the context.
    Q_INVOKABLE qint32 CloseMe();
    Q_INVOKABLE qint32 ShowMe(QString& StartName, QVariant& ShowPara);
    Q_INVOKABLE qint32 ToOtherRaise(QString& StartName, QVariant& Para);
    Q_INVOKABLE QString LastError() const { return m_lastError; }

    // The loaded window, or nullptr.
    FrmMain* loadedForm() const;
    const std::shared_ptr<MonvistaCtiContext>& context() const { return m_context; }

private:
    FrmMain* loadForm();

    std::shared_ptr<MonvistaCtiContext> m_context = std::make_shared<MonvistaCtiContext>();
    PartsFactory m_partsFactory;
    QPointer<FrmMain> m_form;
    QString m_lastError;
};

// The parts of the product as built so far.
std::unique_ptr<FrmMainParts> makeProductParts();
