// Texts both products read from the database. Monvista: the whole store load through its host
// (version, display type, options, cities, offices, seats with their IP texts) and the role,
// naming and parameter reads, each answered with a packet taken from the input. MonvistaCti: the
// number rules its parameters are read with.

#include "fuzz/common/DatabaseReads.h"
#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/PacketCodec.h"
#include "fuzz/common/QuietOrvBackend.h"
#include "host/ctihost/CtiConverter.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/core/Ansi.h"
#include "platform/core/ProgramDir.h"

#include <stdexcept>

namespace {

// Every query succeeds or fails as the input says and answers the input's next packet.
class PacketBackend final : public fuzz::QuietOrvBackend
{
public:
    void start(fuzz::InputReader* input)
    {
        m_input = input;
        m_rowsByTable.clear();
    }
    // Rows of the last packet answered for a query ending in that table's name.
    int rowsOf(const QString& table) const { return m_rowsByTable.value(table); }

    bool openBySql(const QString&, const QString& sql, const QVariantList&,
                   platform::DataPacket& out) override
    {
        if (m_input->byte() % 8 == 0)
            return false;
        out = fuzz::readPacket(*m_input);
        m_rowsByTable[sql.section(QLatin1Char(' '), -1)] = int(out.rows.size());
        return true;
    }
    bool openByServerFlag(const QString&, const QString&, platform::DataPacket& out) override
    {
        out = fuzz::readPacket(*m_input);
        return true;
    }

private:
    fuzz::InputReader* m_input = nullptr;
    QHash<QString, int> m_rowsByTable;
};

void loadStore(PacketBackend& backend, host::MonvistaContext& context)
{
    TConfigDB db(&context);
    TConfigFile store;
    store.ConfigDB = &db;
    store.Context = &context;
    try {
        if (store.LoadFromDB())
            fuzz::check(store.SeatCount() == backend.rowsOf(QStringLiteral("Evaluat_AgentFigureSeats")),
                        "a seat row of a loaded table went missing");
    } catch (const std::invalid_argument&) {
        return; // a figure size that is no number, as documented
    }
    for (const AF_Seat& seat : store.Seats())
        fuzz::check(seat.IP == kInvalidIP || StrToIP(IPToStr(seat.IP)) == seat.IP,
                    "an IP text does not read back");
    fuzz::readRoleAndParameterTables(db);
}

void readParameterNumbers(fuzz::InputReader& input)
{
    while (!input.empty()) {
        const QString text = platform::Ansi::decode(input.chunk());
        Module1::number(text);
        if (const auto whole = host::CtiConverter::strictWholeNumber(text))
            fuzz::check(Module1::strictNumber(QString::number(*whole)) == *whole,
                        "a whole number does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static const auto backend = [] {
        platform::setProgramDir(fuzz::scratchDir());
        auto made = std::make_shared<PacketBackend>();
        host::setOrvBackend(made);
        return made;
    }();
    static host::MonvistaContext context;
    if (!context.orvClient())
        context.setOrvClient(new TOrvClient()); // lives until exit, as the bridge's client does
    fuzz::InputReader input(data, size);
    backend->start(&input);
    loadStore(*backend, context);
    readParameterNumbers(input);
    backend->start(nullptr);
    return 0;
}
