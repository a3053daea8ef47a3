// Saves one of Monvista's files (or its role pictures) over and over with the product's own code,
// so that a test can kill it at any moment.
//
//   consistency_saver_monvista MODE DIR prepare   writes A and B once, keeps their bytes in
//                                                 DIR/A.expected and DIR/B.expected, leaves A
//   consistency_saver_monvista MODE DIR loop      prints "ready", then saves A, B, A, ... until killed;
//                                                 DIR/phase holds '1' while a save runs
//
// MODE: cache (seat-map cache), options (options file), alarm (StatusAlarm.cfg), roles (role
// pictures in the database DIR/centre.db).

#include "host/orvclient/OrvBackend.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/dialogs/UnitStatusAlarm.h"
#include "monvista/dialogs/untSetSeatImg.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "platform/core/IniFile.h"
#include "platform/core/NameValueList.h"
#include "platform/core/ProgramDir.h"
#include "sim/model/SimClock.h"
#include "sim/servers/SimOrvBackend.h"
#include "tests/consistency/savers/SavePhase.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using Save = std::function<bool(bool a)>;

SavePhase* g_phase = nullptr;

void saving(bool inSave)
{
    if (g_phase)
        g_phase->set(inSave);
}

bool copyFile(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0;
}

// A seat map of some size, so that a save takes long enough to be caught in the middle.
std::unique_ptr<TConfigFile> seatMap(bool a)
{
    auto store = std::make_unique<TConfigFile>();
    store->SetVersion(a ? 7 : 8);
    const int seats = a ? 1500 : 2200;
    for (int c = 1; c <= 2; ++c)
        store->AddCity({quint8(c), QStringLiteral("中心%1").arg(c), QStringLiteral("城市"), QString()});
    for (int o = 1; o <= 10; ++o)
        store->AddOffice({quint8(1 + o % 2), quint16(o), QStringLiteral("场所%1").arg(o), QString(),
                          QString(), 10 * o, 20 * o});
    for (int s = 0; s < seats; ++s) {
        AF_Seat seat;
        seat.OfficeID = quint16(1 + s % 10);
        seat.IP = quint32(0x0A000000 + s);
        seat.Description =
            QStringLiteral("%1号座席%2").arg(s).arg(a ? QStringLiteral("甲") : QStringLiteral("乙"));
        seat.PosX = s % 640;
        seat.PosY = s % 480;
        store->AddSeat(seat);
    }
    return store;
}

Save cacheSaver()
{
    std::shared_ptr<TConfigFile> a = seatMap(true);
    std::shared_ptr<TConfigFile> b = seatMap(false);
    return [a, b](bool first) {
        saving(true);
        const bool ok = (first ? a : b)->SaveToIni();
        saving(false);
        return ok;
    };
}

Save alarmSaver()
{
    const QString path = TfrmStatusAlarm::CfgPath();
    TAlarmThresholds a{};
    TAlarmThresholds b{};
    for (int i = 0; i < kAgentStatusCount; ++i) {
        a[std::size_t(i)] = quint32(100 + i);
        b[std::size_t(i)] = quint32(5000 + 7 * i);
    }
    return [path, a, b](bool first) {
        saving(true);
        const bool ok = WriteStatusAlarmFile(path, first ? a : b);
        saving(false);
        return ok;
    };
}

// The options file is written when the monitor window goes; other workers' sections stay.
Save optionsSaver()
{
    static testsupport::ScopedFakeOrvBackend backend;
    static testsupport::ScopedDialogRecorder dialogs; // no seat map here: its error is answered
    ON_CALL(*backend, getWorkerNo()).WillByDefault(::testing::Return(QStringLiteral("9001")));
    static TOrvClient client;
    const auto context = std::make_shared<host::MonvistaContext>();
    context->setOrvClient(&client);
    // The next window is built right after a save, so a kill soon after "ready" meets a save.
    auto window = std::make_shared<std::unique_ptr<TfrmAgentFigure>>(
        std::make_unique<TfrmAgentFigure>(nullptr, context));
    return [window, context](bool first) {
        (*window)->cbCitys->addItem(first ? QStringLiteral("中心A") : QStringLiteral("中心B"));
        (*window)->cbOffices->addItem(first ? QStringLiteral("场所A1") : QStringLiteral("场所B22"));
        saving(true);
        window->reset();
        saving(false);
        *window = std::make_unique<TfrmAgentFigure>(nullptr, context);
        return true;
    };
}

platform::NameValueList rolePictures(bool a)
{
    platform::NameValueList list;
    for (int r = 1; r <= (a ? 40 : 65); ++r)
        list.setValue(QStringLiteral("R%1").arg(r, 3, 10, QLatin1Char('0')),
                      a ? QStringLiteral("1") : QStringLiteral("2"));
    return list;
}

Save rolesSaver(const QString& dir)
{
    sim::SimBackendOptions options;
    options.dbUrl = QStringLiteral("sqlite:") + dir + QStringLiteral("/centre.db");
    options.config.agents = 20;
    options.clock = std::make_shared<sim::ManualClock>(0);
    options.tickMs = 0;
    auto backend = std::make_shared<sim::SimOrvBackend>(options);
    if (!backend->isReady())
        return {};
    host::setOrvBackend(backend);
    static TOrvClient client;
    const platform::NameValueList a = rolePictures(true);
    const platform::NameValueList b = rolePictures(false);
    return [backend, a, b](bool first) {
        saving(true);
        const bool ok = SaveRoleImages(&client, first ? a : b);
        saving(false);
        return ok;
    };
}

Save saverFor(const QString& mode, const QString& dir)
{
    if (mode == QLatin1String("cache"))
        return cacheSaver();
    if (mode == QLatin1String("alarm"))
        return alarmSaver();
    if (mode == QLatin1String("options"))
        return optionsSaver();
    if (mode == QLatin1String("roles"))
        return rolesSaver(dir);
    return {};
}

QString fileOf(const QString& mode)
{
    if (mode == QLatin1String("cache"))
        return platform::resolvePath(QString::fromUtf16(kAgentFigureIni));
    if (mode == QLatin1String("alarm"))
        return TfrmStatusAlarm::CfgPath();
    if (mode == QLatin1String("options"))
        return platform::resolvePath(QStringLiteral(".\\CFG\\AgentFigureOptions.ini"));
    return {};
}

// Other workers' sections, as a file in use for years holds them.
void seedNeighbours(const QString& path)
{
    platform::IniFile ini;
    for (int w = 0; w < 3000; ++w) {
        const QString worker = QString::number(70000 + w);
        ini.writeString(worker, QStringLiteral("CityName"), QStringLiteral("中心C"));
        ini.writeString(worker, QStringLiteral("OfficeName"), QStringLiteral("场所C%1").arg(w % 40));
        ini.writeString(worker, QStringLiteral("WorkGroupName"), QStringLiteral("组%1").arg(w % 12));
    }
    ini.save(path);
}

int prepare(const QString& mode, const QString& dir, const Save& save)
{
    const QString file = fileOf(mode);
    if (!file.isEmpty() && mode != QLatin1String("cache"))
        seedNeighbours(file);
    if (!save(true) || (!file.isEmpty() && !copyFile(file, dir + QStringLiteral("/A.expected"))) ||
        !save(false) || (!file.isEmpty() && !copyFile(file, dir + QStringLiteral("/B.expected"))) ||
        !save(true))
        return 1;
    // Left without running destructors: a closing store would write the cache once more.
    std::fflush(stdout);
    std::_Exit(0);
}

[[noreturn]] void loop(const QString& dir, const Save& save)
{
    static SavePhase phase(dir + QStringLiteral("/phase"));
    g_phase = &phase;
    std::printf("ready\n");
    std::fflush(stdout);
    for (bool first = false;; first = !first)
        save(first);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    platform::setProgramDir(dir);
    const Save save = saverFor(mode, dir);
    if (!save)
        return 2;
    if (qstrcmp(argv[3], "prepare") == 0)
        return prepare(mode, dir, save);
    loop(dir, save);
}
