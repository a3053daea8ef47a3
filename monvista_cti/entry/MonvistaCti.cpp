// The component library's classes and its exported entry points.

#include "monvista_cti/entry/cInClass.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/multicast/cMonitorClass.h"
#include "platform/component/ComponentLibrary.h"

namespace {

const platform::ComponentClass kClasses[] = {
    {"Monvista.cInClass", []() -> QObject* { return new cInClass; }},
    {"Monvista.cMonitorClass", []() -> QObject* { return new cMonitorClass(Module1::createLogService()); }},
};

} // namespace

MONVISTA_COMPONENT_LIBRARY(kClasses)
