// The library's one export, and what happens when the library is unloaded.

#include "monvista/entry/UntAMMain.h"
#include "monvista/host/HostLink.h"

#include "platform/widgets/WindowHandle.h"

extern "C" platform::WindowHandle ShowMonvista(platform::WindowHandle applicationHandle)
{
    // The host's window owns our windows and dialogs from now on; our own handle is kept for unloading.
    host::adoptApplicationHandle(applicationHandle);
    if (!frmAMMain) {
        try {
            frmAMMain = new TfrmAMMain(nullptr);
        } catch (...) {
            frmAMMain = nullptr;
            return 0;
        }
    }
    return platform::handleOf(frmAMMain);
}

namespace {

// Owned by the library: destroyed when the library is unloaded (or the process ends), it gives the
// library its own application handle back.
struct LibraryLifetime final
{
    LibraryLifetime() = default;
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
    ~LibraryLifetime() { host::restoreApplicationHandle(); }
};

const LibraryLifetime g_lifetime{};

} // namespace
