#include "monvista_cti/entry/cInClass.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/entry/FrmMain.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/ComponentFactory.h"
#include "platform/core/ProgramDir.h"
#include "platform/widgets/WindowHandle.h"

#include <QPointer>

namespace {

constexpr int kAppTitleText = 101;

QPointer<FrmMain>& formInstance()
{
    static QPointer<FrmMain> form;
    return form;
}

cInClass::PartsFactory& partsFactory()
{
    static cInClass::PartsFactory factory;
    return factory;
}

} // namespace

cInClass::cInClass(QObject* parent) : QObject(parent)
{
}

cInClass::~cInClass() = default;

FrmMain* cInClass::loadedForm()
{
    FrmMain* form = formInstance();
    return form && !form->isUnloaded() ? form : nullptr;
}

void cInClass::setPartsFactory(PartsFactory factory)
{
    partsFactory() = std::move(factory);
}

FrmMain* cInClass::loadForm()
{
    if (FrmMain* form = loadedForm())
        return form;
    // An unloaded window that is still around goes; a new one is loaded in its place.
    delete formInstance().data();
    auto* form = new FrmMain(partsFactory() ? partsFactory()() : makeProductParts());
    form->setAttribute(Qt::WA_DeleteOnClose);
    formInstance() = form;
    form->Form_Load();
    return form;
}

qint32 cInClass::StartMe(QString& StartName, QVariant& ObjInterFace, QVariant& StartPara)
{
    (void)StartPara;
    m_lastError.clear();
    auto& g = Module1::globals();
    g.AppTitle = Module1::LoadResString(kAppTitleText);
    g.StartName = StartName;
    // Files kept beside the component (SystemDB.ini) live in the program folder, which stays
    // writable when the library itself is installed read-only.
    g.ComponentFolder = platform::programDir();
    auto* hostInterface = qobject_cast<host::CtiHostInterface*>(ObjInterFace.value<QObject*>());
    if (!hostInterface || !hostInterface->HostDatabase() || !hostInterface->HostConverter()) {
        m_lastError = QStringLiteral("StartMe: the host interface object is missing or of another kind");
        return -1;
    }
    g.HostInterface = hostInterface;
    g.Connection = hostInterface->HostDatabase()->GetConnection();
    g.Converter = hostInterface->HostConverter();
    loadForm();
    return 0;
}

quintptr cInClass::GetFormHwnd()
{
    return platform::handleOf(loadForm());
}

qint32 cInClass::CloseMe()
{
    Module1::dropHostObjects();
    return 0;
}

qint32 cInClass::ShowMe(QString& StartName, QVariant& ShowPara)
{
    (void)StartName, (void)ShowPara;
    return 0;
}

qint32 cInClass::ToOtherRaise(QString& StartName, QVariant& Para)
{
    (void)StartName, (void)Para;
    return 0;
}
