#include "monvista_cti/entry/cInClass.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/entry/FrmMain.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/ComponentFactory.h"
#include "platform/core/ProgramDir.h"
#include "platform/widgets/WindowHandle.h"

namespace {

constexpr int kAppTitleText = 101;

} // namespace

cInClass::cInClass(PartsFactory partsFactory, QObject* parent)
    : QObject(parent), m_partsFactory(std::move(partsFactory))
{
}

cInClass::~cInClass() = default;

FrmMain* cInClass::loadedForm() const
{
    return m_form && !m_form->isUnloaded() ? m_form.data() : nullptr;
}

FrmMain* cInClass::loadForm()
{
    if (FrmMain* form = loadedForm())
        return form;
    // An unloaded window that is still around goes; a new one is loaded in its place.
    delete m_form.data();
    auto* form = new FrmMain(m_context, m_partsFactory ? m_partsFactory() : makeProductParts());
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_form = form;
    form->Form_Load();
    return form;
}

qint32 cInClass::StartMe(QString& StartName, QVariant& ObjInterFace, QVariant& StartPara)
{
    (void)StartPara;
    m_lastError.clear();
    m_context->setAppTitle(Module1::LoadResString(kAppTitleText));
    m_context->setStartName(StartName);
    // Files kept beside the component (SystemDB.ini) live in the program folder, which stays
    // writable when the library itself is installed read-only.
    m_context->setComponentFolder(platform::programDir());
    auto* hostInterface = qobject_cast<host::CtiHostInterface*>(ObjInterFace.value<QObject*>());
    if (!hostInterface || !hostInterface->HostDatabase() || !hostInterface->HostConverter()) {
        m_lastError = QStringLiteral("StartMe: the host interface object is missing or of another kind");
        return -1;
    }
    m_context->bindHost(hostInterface);
    loadForm();
    return 0;
}

quintptr cInClass::GetFormHwnd()
{
    return platform::handleOf(loadForm());
}

qint32 cInClass::CloseMe()
{
    m_context->dropHostObjects();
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
