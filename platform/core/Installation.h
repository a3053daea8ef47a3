#pragma once

// Where a program finds its libraries and read-only data, and where it keeps what it writes, as
// decided from the folder of its executable.
//
// The rule: a program is installed when its executable lies in a folder named "bin" whose parent
// (the prefix) holds both "lib/monvista/" and "share/monvista/". An installed program loads its
// plug-ins from <prefix>/lib/monvista/, keeps its program folder in the user's data home
// ($XDG_DATA_HOME/monvista/, by default ~/.local/share/monvista/), seeded from
// <prefix>/share/monvista/, and writes its logs to $XDG_STATE_HOME/monvista/ (by default
// ~/.local/state/monvista/). Anything else is a build tree: plug-ins, program folder and data all
// lie beside the executable, as they always have.

#include <QString>

namespace platform {

// The parts of the environment the per-user folders come from.
struct UserFolders
{
    QString home;      // $HOME
    QString dataHome;  // $XDG_DATA_HOME; empty or relative: $HOME/.local/share
    QString stateHome; // $XDG_STATE_HOME; empty or relative: $HOME/.local/state

    static UserFolders fromEnvironment();
};

struct Installation
{
    bool installed = false;
    QString libraryDir; // the plug-ins
    QString dataDir;    // read-only seed of the program folder; empty in a build tree
    QString programDir; // the default program folder
    QString logDir;     // the default log folder
};

// Every folder ends in '/'. executableDir may end in '/' or not.
Installation installationOf(const QString& executableDir, const UserFolders& user);

// Copies every file under from that is missing under to, creating folders on the way; files that
// are already there are kept as they are. False with the reason when a file cannot be copied.
bool seedFolder(const QString& from, const QString& to, QString* error);

} // namespace platform
