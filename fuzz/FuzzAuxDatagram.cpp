// Break datagrams (kinds 64, 65, 66) through the auxiliary window's entry, and through the
// decoders of the simulated desktops, which hear the same group. An input is a sequence of
// datagrams, each a 16-bit little-endian length and its bytes, delivered to a fresh window, so
// requests, answers and time-outs meet in every order.

#include "fuzz/common/FuzzSupport.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"
#include "platform/controls/OcxView.h"
#include "sim/servers/SimDatagrams.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// The request grid is keyed by staff ID: one row per waiting agent.
void checkRequests(const FrmAux& window, int delivered)
{
    const auto* grid = window.findChild<const platform::OcxView*>(QStringLiteral("OcxView1"));
    fuzz::check(grid != nullptr, "the request grid is gone");
    fuzz::check(grid->Rows() >= 1 && grid->Rows() <= 1 + delivered, "more request rows than datagrams");
    QSet<QString> staff;
    for (int row = 1; row < grid->Rows(); ++row) {
        const QString id = grid->TextMatrix(row, FrmAux::ColStaffId);
        fuzz::check(!staff.contains(id), "one agent's request listed twice", id);
        staff.insert(id);
    }
}

void receive(fuzz::InputReader& input)
{
    // A context without a host: no names to look up, nothing logged.
    FrmAux window(std::make_shared<MonvistaCtiContext>());
    window.Form_Load(); // the grids' layout
    int delivered = 0;
    while (!input.empty()) {
        const QByteArray datagram = input.chunk16();
        window.AuxMsg_OnDataArrive(datagram, int(datagram.size()), QStringLiteral("127.0.0.1"));
        sim::datagram::decodeBreakRequest(datagram);
        sim::datagram::decodeBreakAnswer(datagram);
        sim::datagram::decodeBreakTimeout(datagram);
        ++delivered;
    }
    checkRequests(window, delivered);
}

} // namespace

// One window shown with a request before the run fills Qt's and fontconfig's caches, which would
// otherwise look like a leak of the first inputs and make libFuzzer search for leaks on each.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ensureApplication();
    fuzz::InputWriter warmUp;
    QByteArray request(846, ' ');
    request[0] = char(0xCD);
    request[1] = char(0xAB);
    request[6] = 64;
    request[16] = 3;
    warmUp.chunk16(request);
    fuzz::InputReader input(reinterpret_cast<const std::uint8_t*>(warmUp.bytes().constData()),
                            std::size_t(warmUp.bytes().size()));
    receive(input);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    receive(input);
    // What the shown and closed window left queued (window-system events, deferred deletes) goes
    // now; left to pile up, it grows without end and makes libFuzzer search for leaks each time.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
