#pragma once

// The program and log folders of a host as it starts: those given on the command line, else the
// installation's (see platform/core/Installation.h); both are created, and an installed
// program's folder is seeded with the installation's read-only data.

#include "apps/common/HostOptions.h"
#include "platform/core/Installation.h"

#include <QString>

namespace host {

// The installation of the running program (an application object must exist).
platform::Installation currentInstallation();

// Sets, creates and seeds the folders. A log folder not given lies in a given program folder
// ("log/"), else it is the installation's. False with the reason.
bool prepareFolders(const HostOptions& options, const platform::Installation& installation, QString* error);

// The plug-in library of that name in the installation's library folder.
QString pluginPath(const platform::Installation& installation, const QString& fileName);

} // namespace host
