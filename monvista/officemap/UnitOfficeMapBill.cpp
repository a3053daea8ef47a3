// The office map's "相关工单": the work order of the current call in the work-order browser.

#include "monvista/officemap/UnitOfficeMap.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/untBrowseBill.h"
#include "platform/widgets/WindowHandle.h"

#include <QAction>
#include <QFileInfo>

namespace {

const QString kNoBill = QStringLiteral("没有相关的工单");

} // namespace

// Runs after buildMenus, which creates m_actShowBill disabled; the browser window is created here
// already, before the first work order is asked for.
void TfrmOfficeMap::setupBill()
{
    // No update handler: the item is always enabled and its handler makes every check.
    m_actShowBill->setEnabled(true);
    connect(m_actShowBill, &QAction::triggered, this, &TfrmOfficeMap::actShowBillExecute);
    EnsureBrowseBill();
}

void TfrmOfficeMap::actShowBillExecute()
{
    // Without a configuration store, its database or a client, the click ends silently; only a
    // missing work order or page file is reported.
    TConfigFile* store = ConfigFile();
    TConfigDB* db = store ? store->ConfigDB : nullptr;
    TOrvClient* client = orvClient();
    if (!db || !client)
        return;
    TCallingInfo call;
    // No current call, an empty serial number and a serial number without a base number all leave
    // base empty and end in the same message.
    const QString serial = client->GetCallingInfo(call) ? call.serialNo() : QString();
    const QString base = serial.isEmpty() ? QString() : db->GetBaseSerialNo(serial);
    if (base.isEmpty()) {
        InfoDlg(kNoBill);
        return;
    }
    // The previous state is kept so that a window whose updates were already off stays that way
    // afterwards.
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    const QString path = BillPagePath();
    if (!QFileInfo::exists(path)) {
        // Restored before the message, so that the window can repaint while it is shown.
        setUpdatesEnabled(wasEnabled);
        InfoDlg(QStringLiteral("文件【") + path + QStringLiteral("】不存在"),
                qintptr(platform::handleOf(this)));
        return;
    }
    EnsureBrowseBill()->ShowBill(QStringLiteral("流水号【") + base + QStringLiteral("】相关工单："), path,
                                 BillParams(base), 930, 500);
    setUpdatesEnabled(wasEnabled);
}
