// The component library's classes and its exported entry points.

#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/entry/cInClass.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/multicast/cMonitorClass.h"
#include "platform/component/ComponentLibrary.h"

namespace {

// Type library "Monvista": the host creates cInClass; the multicast channel and the CTI session
// are public with their events, made by the component itself.
const platform::ComponentClass kClasses[] = {
    {"Monvista.cInClass", []() -> QObject* { return new cInClass; }, &cInClass::staticMetaObject},
    {"Monvista.cMonitorClass", nullptr, &cMonitorClass::staticMetaObject},
    {"Monvista.cCTIInfo", nullptr, &cCTIInfo::staticMetaObject},
};

} // namespace

MONVISTA_COMPONENT_LIBRARY(kClasses)
