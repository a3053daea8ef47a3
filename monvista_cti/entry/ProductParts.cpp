// The parts FrmMain is built from in the product: the CTI session and the handlers of the monitor
// control's and the multicast channel's events, with the auxiliary request window behind them.

#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/entry/cInClass.h"
#include "monvista_cti/monitor/MonitorParts.h"

namespace {

class AuxWindowParts final : public FrmMainParts
{
public:
    std::unique_ptr<QWidget> openAuxWindow(FrmMainState& state, const QString& auxIp, qint32 auxPort,
                                           qint32 auxLocalPort) override
    {
        auto window = FrmAux::open(state.context, auxIp, auxPort, auxLocalPort);
        window->setAllowedSenders(state.context->senderAllowList(QStringLiteral("AUXALW")));
        return window;
    }
};

} // namespace

std::unique_ptr<FrmMainParts> makeProductParts()
{
    return std::make_unique<MonitorParts>(std::make_unique<AuxWindowParts>());
}
