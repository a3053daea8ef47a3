// N wallboard pages (WebSocket clients, signed in over HTTPS) on a 10,000-agent centre stepping
// in real time: how long a step's change takes to reach a page, and the CPU the centre's thread
// spends, beside the same centre with no page open in the same run.
//
// Delivery is measured from the model time of the step (when the change happened; the model
// catches up with the clock every 250 ms) and from the moment the step's frame was encoded, to
// the moment a page has the frame parsed. The pages are plain WebSocket clients, not browsers:
// the figure stops where a page's JavaScript would start drawing.
//
// MONVISTA_BENCH_SECONDS sets the measured time per run (default 15), MONVISTA_BENCH_PAGES the
// list of page counts (default 0,50).

#include "bench/common/BenchReport.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"
#include "sim/centre/wallboard/WallboardServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// One benchmark runs per page count, all against a single centre that is built on first use and
// kept, so the runs differ in the pages they open. The centre works on its own thread and is
// built, sampled and torn down there through blocking calls, while the pages live in event loops
// on the main thread. A run signs in, opens its sockets, waits for the keyframes, lets things
// settle and then collects frame delays between two CPU readings. The figures are kept by page
// count, and main prints them against the run with no pages.
constexpr int kAgents = 10000;

// Unset, not a number, zero and negative all give the fallback, so "abc" and "0" both mean 15
// seconds for the measured time.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Counts the CPU time of whichever thread calls it, so it has to run on the thread being measured;
// serverCpuMs() takes care of that.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Waits for the openssl command-line tool to write the key and certificate into dir. The key is
// written without a passphrase, so it can be loaded without one, and its type must agree with the
// QSsl::Ec used to read it.
QSslConfiguration selfSigned(const QString& dir)
{
    const QString cert = dir + QStringLiteral("/cert.pem"), key = dir + QStringLiteral("/key.pem");
    QProcess::execute(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=bench"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    QFile c(cert), k(key);
    c.open(QIODevice::ReadOnly);
    k.open(QIODevice::ReadOnly);
    QSslConfiguration s = QSslConfiguration::defaultConfiguration();
    s.setLocalCertificateChain(QSslCertificate::fromData(c.readAll()));
    s.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    return s;
}

// The centre and its wallboard on a thread of their own, as a separate server would be.
class Centre final
{
public:
    Centre()
    {
        // The thread must run and own m_context before the first onServer call, since that call
        // waits for the thread's event loop to answer.
        m_thread.start();
        m_context.moveToThread(&m_thread);
        const QSslConfiguration tls = selfSigned(m_dir.path());
        onServer([this, tls] {
            sim::SimCentreServiceOptions o;
            o.centre.backend.config.agents = kAgents;
            o.centre.backend.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
            o.centre.backend.tickMs = 250;
            o.feedsFromParameters = false;
            // If the service does not start, m_ok stays false and no wallboard is made; the
            // benchmark checks ok() before it goes on.
            m_service = std::make_unique<sim::SimCentreService>(o);
            if (!m_service->start())
                return;
            sim::WallboardOptions w;
            w.ssl = tls;
            auto backend = m_service->backend();
            // The password check ignores the work number and compares with the viewer password of
            // a default SimConfig. signIn() sends that same value, so change the two together.
            m_wallboard = std::make_unique<sim::WallboardServer>(
                backend,
                std::make_shared<sim::StaffRoleAccounts>(
                backend, [](quint16, const QString& p) { return p == sim::viewerPasswordOf(sim::SimConfig{}); }),
                std::make_shared<sim::BackoffThrottle>(), w, QString());
            QString error;
            // Written on the server thread while the constructor waits, and not changed
            // afterwards, so the main thread can read both without a lock.
            m_ok = m_wallboard->start(&error);
            m_url = m_wallboard->url();
        });
    }
    ~Centre()
    {
        // The wallboard goes first because it was given the service's backend. Both are destroyed
        // on the thread that made them, which has to happen before quit() ends the event loop that
        // onServer depends on.
        onServer([this] {
            m_wallboard.reset();
            m_service.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }
    // Returns only when f has finished, so f may capture the caller's locals by reference. Calling
    // it from the server thread itself would deadlock.
    void onServer(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    double serverCpuMs()
    {
        double ms = 0;
        onServer([&] { ms = threadCpuMs(); });
        return ms;
    }
    bool ok() const { return m_ok; }
    QString url() const { return m_url; }

private:
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<sim::SimCentreService> m_service;
    std::unique_ptr<sim::WallboardServer> m_wallboard;
    bool m_ok = false;
    QString m_url;
};

std::unique_ptr<Centre> g_centre;

QSslConfiguration trustingClient()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyNone); // the bench's own throw-away certificate
    return c;
}

// Posts the sign-in and runs a local event loop until the reply is finished, so to the caller it
// is an ordinary blocking call.
QByteArray signIn(QNetworkAccessManager& nam, const QString& url)
{
    QNetworkRequest r(QUrl(url + QStringLiteral("api/signin")));
    r.setSslConfiguration(trustingClient());
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The server's URL ends in a slash, which an Origin value does not have; chopped(1) takes it
    // off.
    r.setRawHeader("Origin", url.chopped(1).toLatin1());
    QNetworkReply* reply = nam.post(
        r, QJsonDocument(QJsonObject{{QStringLiteral("workNo"), QStringLiteral("1000")},
                                     {QStringLiteral("password"), sim::viewerPasswordOf(sim::SimConfig{})}})
               .toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Keeps only the name and value: "a=b; Path=/" becomes "a=b". Without a Set-Cookie header the
    // result is empty.
    QByteArray cookie = reply->rawHeader("Set-Cookie").split(';').value(0);
    reply->deleteLater();
    return cookie;
}

struct Figures
{
    // FromChange counts from the model time in a frame's "now" field, FromFrame from its "sent"
    // field.
    double p50FromChangeMs = 0, p99FromChangeMs = 0, p50FromFrameMs = 0, p99FromFrameMs = 0;
    double cpuPercent = 0;
    int frames = 0;
};
std::map<int, Figures> g_figures;

using bench::percentile;

void BM_WallboardPages(benchmark::State& state)
{
    if (!g_centre)
        g_centre = std::make_unique<Centre>();
    if (!g_centre->ok()) {
        state.SkipWithError("the centre or its wallboard did not start");
        return;
    }
    const int pages = int(state.range(0));
    const int seconds = envInt("MONVISTA_BENCH_SECONDS", 15);
    for (auto _ : state) {
        QNetworkAccessManager nam;
        std::vector<std::unique_ptr<QWebSocket>> sockets;
        std::vector<double> fromChange, fromFrame;
        bool measuring = false;
        int keyframes = 0;
        QByteArray cookie;
        for (int i = 0; i < pages; ++i) {
            // The cookie is shared until the next sign-in: 50 pages sign in at i = 0, 8, 16 and so
            // on up to 48, seven times in all.
            if (i % 8 == 0) // a session holds at most 8 pages
                cookie = signIn(nam, g_centre->url());
            auto ws = std::make_unique<QWebSocket>(g_centre->url().chopped(1));
            ws->setSslConfiguration(trustingClient());
            QObject::connect(ws.get(), &QWebSocket::binaryMessageReceived, ws.get(),
                             [&](const QByteArray& m) {
                                 // Arrival is stamped before the JSON is parsed. Centre and pages
                                 // share one machine's clock, so the differences below need no
                                 // correction between clocks.
                                 const double now = double(QDateTime::currentMSecsSinceEpoch());
                                 const QJsonObject f = QJsonDocument::fromJson(m).object();
                                 // Keyframes only show that a page is connected and served; they
                                 // are counted but never timed. Other frames are dropped until
                                 // measuring is set, which keeps the start-up rush out of the
                                 // percentiles.
                                 if (f.value(QStringLiteral("t")).toString() == QLatin1String("key")) {
                                     ++keyframes;
                                 } else if (measuring) {
                                     fromChange.push_back(now - f.value(QStringLiteral("now")).toDouble());
                                     fromFrame.push_back(now - f.value(QStringLiteral("sent")).toDouble());
                                 }
                             });
            // url() returns a copy, so replacing the scheme here leaves the centre's own URL as it
            // was.
            QNetworkRequest r(QUrl(g_centre->url().replace(QStringLiteral("https:"), QStringLiteral("wss:")) +
                                   QStringLiteral("ws")));
            r.setRawHeader("Cookie", cookie);
            ws->open(r);
            sockets.push_back(std::move(ws));
        }
        QEventLoop loop;
        QTimer poll;
        // With no pages the condition holds at the first tick, so the reference run takes the same
        // path as the others.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (keyframes == pages)
                loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        poll.stop();
        if (keyframes != pages) {
            state.SkipWithError("not every page got its keyframe");
            return;
        }
        QTimer::singleShot(2000, &loop, &QEventLoop::quit); // the pages settle
        loop.exec();
        measuring = true;
        // The two readings enclose the measured wait, so signing in, connecting and settling are
        // not charged to the pages.
        const double cpu0 = g_centre->serverCpuMs();
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu1 = g_centre->serverCpuMs();
        measuring = false;
        Figures& f = g_figures[pages];
        // CPU milliseconds over wall time, in percent: 1,500 ms used in 15 seconds is 1500 / 150 =
        // 10 % of one core.
        f.cpuPercent = (cpu1 - cpu0) / (seconds * 10.0);
        // Counts frames over all pages together, so one frame that reaches 50 pages adds 50.
        f.frames = int(fromFrame.size());
        f.p50FromChangeMs = percentile(fromChange, 0.5);
        f.p99FromChangeMs = percentile(fromChange, 0.99);
        f.p50FromFrameMs = percentile(fromFrame, 0.5);
        f.p99FromFrameMs = percentile(fromFrame, 0.99);
        for (auto& ws : sockets)
            ws->abort();
        state.counters["centre_cpu_pct"] = f.cpuPercent;
        state.counters["p99_ms"] = f.p99FromChangeMs;
    }
}

// A list such as "0,10,100" gives three runs. Leave 0 out and the report has no reference, so it
// prints the pages' CPU without the comparison.
void pageCounts(benchmark::internal::Benchmark* b)
{
    const QByteArray list = qgetenv("MONVISTA_BENCH_PAGES");
    if (list.isEmpty()) {
        b->Arg(0)->Arg(50);
        return;
    }
    for (const QByteArray& n : list.split(','))
        b->Arg(n.toInt());
}
// One iteration already covers the whole measured time, and its length is spent waiting in event
// loops, so real time is used instead of CPU time.
BENCHMARK(BM_WallboardPages)->Apply(pageCounts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        // The map is sorted by page count, so the run without pages prints first. If it used 4 %
        // and 50 pages used 12 %, the pages are charged with 8 %.
        const auto none = g_figures.find(0);
        for (const auto& [pages, f] : g_figures) {
            std::printf("%d pages at %d agents: centre CPU %.2f %% of a core", pages, kAgents, f.cpuPercent);
            if (none != g_figures.end() && pages > 0)
                std::printf(" | reference 0 pages: %.2f %% | for the pages: %.2f %% (target < 10 %%)",
                            none->second.cpuPercent, f.cpuPercent - none->second.cpuPercent);
            std::printf("\n");
            if (pages > 0)
                std::printf("  %d frames: change -> page p50 %.0f ms, p99 %.0f ms (target p99 <= 500 ms); "
                            "frame encoded -> page p50 %.1f ms, p99 %.1f ms\n",
                            f.frames, f.p50FromChangeMs, f.p99FromChangeMs, f.p50FromFrameMs,
                            f.p99FromFrameMs);
        }
    });
    // Torn down by hand while app still exists; left to the global's own destructor, the centre
    // would outlive the application object.
    g_centre.reset();
    return code;
}
