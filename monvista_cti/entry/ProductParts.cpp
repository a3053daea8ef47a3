// The parts FrmMain is built from in the product. The CTI session, the handlers of the monitor
// control's and the multicast channel's events and the auxiliary request window plug in here.

#include "monvista_cti/entry/cInClass.h"

std::unique_ptr<FrmMainParts> makeProductParts()
{
    return std::make_unique<FrmMainParts>();
}
