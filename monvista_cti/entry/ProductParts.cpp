// The parts FrmMain is built from in the product: the CTI session and the handlers of the monitor
// control's and the multicast channel's events, with the auxiliary request window behind them.

#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/entry/cInClass.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/monitor/MonitorParts.h"

namespace {

class AuxWindowParts final : public FrmMainParts
{
public:
    std::unique_ptr<QWidget> openAuxWindow(FrmMainState&, const QString& auxIp, qint32 auxPort,
                                           qint32 auxLocalPort) override
    {
        auto window = FrmAux::open(auxIp, auxPort, auxLocalPort);
        window->setAllowedSenders(Module1::senderAllowList(QStringLiteral("AUXALW")));
        return window;
    }
};

} // namespace

std::unique_ptr<FrmMainParts> makeProductParts()
{
    return std::make_unique<MonitorParts>(std::make_unique<AuxWindowParts>());
}
