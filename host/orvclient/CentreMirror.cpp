#include "host/orvclient/CentreMirror.h"

#include <algorithm>

namespace host {

namespace {

// The clock offset is the largest of the latest frames': the one that travelled fastest.
constexpr size_t kOffsetSamples = 8;

template <typename List>
List copied(const List& list)
{
    return List(list.begin(), list.end());
}

QByteArray copied(const QByteArray& bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

void unshare(centre::CentrePicture& p)
{
    p.workNos = copied(p.workNos);
    p.statuses = copied(p.statuses);
    p.statusSinceMs = copied(p.statusSinceMs);
    p.ips = copied(p.ips);
    p.abstracts = copied(p.abstracts);
    p.sys = copied(p.sys);
    p.calls = copied(p.calls);
    p.skillIds = copied(p.skillIds);
    QList<QByteArray> queues, infos;
    for (const QByteArray& q : std::as_const(p.skillQueues))
        queues.append(copied(q));
    for (const QByteArray& i : std::as_const(p.skillInfos))
        infos.append(copied(i));
    p.skillQueues = std::move(queues);
    p.skillInfos = std::move(infos);
}

} // namespace

CentreMirror::CentreMirror() : m_jobs(new platform::JobQueue)
{
    m_clock.start();
    m_thread.setObjectName(QStringLiteral("centre-mirror"));
    m_jobs->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_jobs, &QObject::deleteLater);
    m_thread.start();
}

CentreMirror::~CentreMirror()
{
    stop();
}

void CentreMirror::stop()
{
    if (!m_thread.isRunning())
        return;
    // Waited for through the queue's own lock: what the thread did is ordered before what follows,
    // for the race checker too (Qt's own joining it cannot see).
    m_jobs->run([] {});
    m_thread.quit();
    m_thread.wait();
}

void CentreMirror::setKeyframeRequest(std::function<void()> request)
{
    m_jobs->run([this, r = std::move(request)]() mutable { m_requestKeyframe = std::move(r); });
}

void CentreMirror::setAppliedHook(std::function<void(const centre::FrameHeader&, qsizetype)> hook)
{
    m_jobs->run([this, h = std::move(hook)]() mutable { m_applied = std::move(h); });
}

void CentreMirror::receive(const QByteArray& frame)
{
    m_jobs->post([this, frame] { apply(frame); });
}

void CentreMirror::expectKeyframe()
{
    m_needKeyframe = true;
}

void CentreMirror::fail(const QString& error)
{
    {
        std::lock_guard guard(m_lock);
        m_error = error;
    }
    m_needKeyframe = true;
    if (m_requestKeyframe)
        m_requestKeyframe();
}

void CentreMirror::apply(const QByteArray& frame)
{
    QString error;
    const auto header = centre::readHeader(frame, &error);
    if (!header) {
        fail(error);
        return;
    }
    const bool key = header->kind == centre::FrameKind::Keyframe;
    if (!key) {
        if (m_needKeyframe || header->seq <= m_seq)
            return; // waiting for a keyframe, or one applied already
        if (header->seq != m_seq + 1) {
            fail(QStringLiteral("frames %1 to %2 did not come").arg(m_seq + 1).arg(header->seq - 1));
            return;
        }
    }
    {
        std::lock_guard guard(m_lock);
        m_view.reset();
        // Readers' views share the picture's lists: while one is held the frame goes into copies
        // made here, rather than into copies the lists would make unseen on their first write.
        if (!m_published.expired())
            unshare(m_picture);
        const bool applied = centre::applyFrame(frame, m_picture, &error);
        if (applied && key) {
            auto index = std::make_shared<QHash<quint16, int>>();
            index->reserve(m_picture.workNos.size());
            for (qsizetype i = 0; i < m_picture.workNos.size(); ++i)
                index->insert(m_picture.workNos[i], int(i));
            m_index = std::move(index);
            m_havePicture = true;
        }
        if (applied) {
            m_error.clear();
            m_seq = header->seq;
        }
    }
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    if (key)
        m_needKeyframe = false;
    noteClock(header->modelTimeMs);
    m_appliedAt = m_clock.elapsed();
    if (m_applied)
        m_applied(*header, frame.size());
}

void CentreMirror::noteClock(qint64 modelTimeMs)
{
    m_offsets.push_back(modelTimeMs - m_clock.elapsed());
    if (m_offsets.size() > kOffsetSamples)
        m_offsets.pop_front();
    m_offsetMs = *std::max_element(m_offsets.begin(), m_offsets.end());
}

std::shared_ptr<const MirrorView> CentreMirror::view()
{
    std::lock_guard guard(m_lock);
    if (!m_havePicture)
        return nullptr;
    if (!m_view) {
        // The picture's lists share their data with this copy until the next frame writes them.
        auto v = std::make_shared<MirrorView>();
        auto picture = std::make_shared<const centre::CentrePicture>(m_picture);
        m_published = picture;
        v->picture = std::move(picture);
        v->agentIndex = m_index;
        v->seq = m_seq;
        m_view = std::move(v);
    }
    return m_view;
}

qint64 CentreMirror::centreNowMs() const
{
    return m_clock.elapsed() + m_offsetMs;
}

qint64 CentreMirror::msSinceApplied() const
{
    const qint64 at = m_appliedAt;
    return at < 0 ? -1 : m_clock.elapsed() - at;
}

QString CentreMirror::lastError() const
{
    std::lock_guard guard(m_lock);
    return m_error;
}

} // namespace host
