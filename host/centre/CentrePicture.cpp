/*
 * Packs a snapshot of the centre into binary frames and rebuilds it on the reader's side, either
 * whole as a keyframe or as the differences from a picture the reader already has. The encoders
 * write a payload through Writer, and framed compresses it behind a plain header; applyFrame goes
 * back through readHeader, payloadOf and Reader. Writing and reading sides must list the same
 * fields in the same order, since the payload has no tags. A change fits only the picture it was
 * made against, and keeping frames in sequence is up to the caller. A rejected frame leaves the
 * caller's picture untouched.
 */
#include "host/centre/CentrePicture.h"

#include <QDateTime>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host::centre {

namespace {

constexpr char kMagic[3] = {'M', 'V', 'F'};
// framed writes 3 + 1 + 1 + 8 + 8 + 8 = 29 bytes before the payload (magic, version, kind,
// sequence, model time, time made), and this size has to agree with it.
constexpr qsizetype kHeaderSize = kFrameHeaderBytes;
// A skill's queue buffer is mostly room for lists: carried without its trailing zeros.
constexpr quint8 kSkillQueueChanged = 1;
// The skill constants are bits of one byte per skill and can be combined: 1 + 2 + 4 = 7 is a
// packed queue together with new details.
constexpr quint8 kSkillInfoChanged = 2;
constexpr quint8 kSkillQueueDictionary = 4; // packed against the queue the reader has
// Bits of the one flags byte in a change frame. The second hotline's bit must stay twice the
// first, because the loops reach it as kHotline0Changed << 1.
constexpr quint8 kSysChanged = 1, kCallsChanged = 2, kHotline0Changed = 4, kHotline1Changed = 8;

class Writer
{
public:
    // Numbers go out little-endian at the width of T, so the type passed fixes the format: a
    // quint32 of 258 becomes 02 01 00 00. Callers cast wherever the width matters.
    template <typename T>
    void put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_out.append(bytes, qsizetype(sizeof(T)));
    }
    void bytes(QByteArrayView b) { m_out.append(b); }
    // Puts a four-byte length in front, for fields whose size may vary. Plain bytes() carries no
    // length, so there the reader must know the size already.
    void block(QByteArrayView b)
    {
        put(quint32(b.size()));
        bytes(b);
    }
    QByteArray& out() { return m_out; }

private:
    QByteArray m_out;
};

// Reads within the bytes it was given; once a read runs past the end every later read fails too.
class Reader
{
public:
    // Keeps a view and copies nothing, so the payload must outlive the reader and every view it
    // hands out.
    explicit Reader(QByteArrayView in) : m_in(in) {}
    template <typename T>
    bool get(T& value)
    {
        if (!has(qsizetype(sizeof(T))))
            return false;
        value = qFromLittleEndian<T>(m_in.data() + m_at);
        m_at += qsizetype(sizeof(T));
        return true;
    }
    bool bytes(qsizetype n, QByteArrayView& out)
    {
        // A negative length would pass the comparison in has and move the position backwards, so
        // it is refused first.
        if (n < 0 || !has(n))
            return false;
        out = m_in.sliced(m_at, n);
        m_at += n;
        return true;
    }
    bool block(qsizetype maxSize, QByteArrayView& out)
    {
        quint32 n = 0;
        // A length above maxSize fails without marking the reader as bad, and the length itself
        // has been consumed by then, so a caller has to stop at the first false.
        return get(n) && qsizetype(n) <= maxSize && bytes(qsizetype(n), out);
    }
    // A count of items of at least itemBytes each that the rest can hold.
    bool count(qsizetype itemBytes, quint32& n)
    {
        // Bounds a count by what the remaining bytes could hold, before a caller sizes a container
        // with it: with 100 bytes left and items of 8 bytes, 12 passes and 13 fails. qMax keeps
        // the divisor from being zero.
        return get(n) && qsizetype(n) <= (m_in.size() - m_at) / qMax<qsizetype>(1, itemBytes);
    }
    // Bytes left over mean that writer and reader disagree about the layout, so the picture
    // readers end with this check.
    bool atEnd() const { return m_ok && m_at == m_in.size(); }

private:
    bool has(qsizetype n)
    {
        // Compares with the bytes that remain instead of adding n to the position, so a large n
        // cannot overflow the sum.
        m_ok = m_ok && n <= m_in.size() - m_at;
        return m_ok;
    }
    QByteArrayView m_in;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// Returns a view into b, not a copy. Zeros between other bytes stay: 5 0 6 0 0 gives 5 0 6, and
// all zeros give an empty view.
QByteArrayView withoutTrailingZeros(QByteArrayView b)
{
    qsizetype end = b.size();
    while (end > 0 && b[end - 1] == '\0')
        --end;
    return b.first(end);
}

// The result is as long as b, so a must be at least that long. Equal bytes give zero, and 0x41
// against 0x43 gives 0x02.
QByteArray xorOf(QByteArrayView a, QByteArrayView b)
{
    QByteArray out(b.size(), '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        out[i] = char(a[i] ^ b[i]);
    return out;
}

// Undoes xorOf in place, as old ^ (old ^ new) is new: 0x41 with a delta of 0x02 becomes 0x43. A
// delta shorter than the target leaves the rest as it is, and target must have room for the whole
// delta.
void xorInto(char* target, QByteArrayView delta)
{
    for (qsizetype i = 0; i < delta.size(); ++i)
        target[i] = char(target[i] ^ delta[i]);
}

// Raw deflate of bytes with a dictionary the reader also holds.
QByteArray packAgainst(QByteArrayView bytes, QByteArrayView dictionary)
{
    z_stream z{};
    // Negative window bits mean raw deflate, without zlib's header and checksum, over a window of
    // 2^15 = 32768 bytes. unpackAgainst has to use the same value.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Deflate looks back at most 32768 bytes, so only the end of a longer dictionary is of use.
    // Both sides must cut it the same way, or the back references point at the wrong bytes.
    const QByteArrayView window = dictionary.last(std::min<qsizetype>(dictionary.size(), 32768));
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.data()), uInt(window.size()));
    // deflateBound gives the worst case for this input, so a single call with Z_FINISH has room to
    // complete the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

// A whole queue buffer from bytes packed against the reader's queue; nullopt when they do not
// unpack, unpack to more than a queue buffer or do not end where the stream does.
std::optional<QByteArray> unpackAgainst(QByteArrayView packed, QByteArrayView dictionary)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    const QByteArrayView window = dictionary.last(std::min<qsizetype>(dictionary.size(), 32768));
    // Starts as a full buffer of zeros, so the trailing zeros cut off before packing are there
    // again without being sent. A stream that holds more than this runs out of room and does not
    // reach Z_STREAM_END.
    QByteArray out(kSkillQueueBufferBytes, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A raw stream cannot announce that it needs a dictionary, so it is set straight after the
    // init and before any input is read.
    int status = inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.data()), uInt(window.size()));
    if (status == Z_OK)
        status = inflate(&z, Z_FINISH);
    // Input left over after the end of the stream is treated as damage, just like a stream that
    // stops early.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

// The day's start and then the slots row by row; getHotline has to read them in the same order and
// widths.
void putHotline(Writer& w, const HotlineDay& day)
{
    w.put(day.dayStartMs);
    for (const auto& slot : day.slots)
        for (quint32 v : slot)
            w.put(v);
}

// A failed read can leave day partly filled, so callers read into a temporary and not into the
// live picture.
bool getHotline(Reader& r, HotlineDay& day)
{
    if (!r.get(day.dayStartMs))
        return false;
    for (auto& slot : day.slots)
        for (quint32& v : slot)
            if (!r.get(v))
                return false;
    return true;
}

// The header stays uncompressed so that readHeader can judge a frame without unpacking it. The
// model time comes from the caller, while the time made is the wall clock at this moment.
QByteArray framed(FrameKind kind, quint64 seq, qint64 modelTimeMs, const QByteArray& payload)
{
    Writer w;
    w.bytes(QByteArrayView(kMagic, 3));
    w.put(quint8(kLinkProtocolVersion));
    w.put(quint8(kind));
    w.put(seq);
    w.put(modelTimeMs);
    w.put(QDateTime::currentMSecsSinceEpoch());
    // qCompress puts the unpacked size in front as four big-endian bytes, which payloadOf looks at
    // first.
    w.bytes(qCompress(payload, 6));
    return std::move(w.out());
}

// The payload, unpacked no larger than the limit (zlib's own size prefix is checked first).
std::optional<QByteArray> payloadOf(const QByteArray& frame, QString* error)
{
    // Needs a frame of at least kHeaderSize bytes, as sliced may not start beyond the end;
    // applyFrame has had readHeader check this.
    const QByteArrayView packed = QByteArrayView(frame).sliced(kHeaderSize);
    if (packed.size() < 4) {
        *error = QStringLiteral("the frame has no content");
        return std::nullopt;
    }
    // This prefix is Qt's and big-endian, unlike the other numbers in a frame. It is checked
    // before qUncompress, which would size its buffer by it.
    if (qFromBigEndian<quint32>(packed.data()) > quint32(kMaxFrameBytes)) {
        *error = QStringLiteral("the frame would unpack to more than %1 bytes").arg(kMaxFrameBytes);
        return std::nullopt;
    }
    QByteArray payload = qUncompress(reinterpret_cast<const uchar*>(packed.data()), packed.size());
    // An empty result can only be a failure here, since a real payload of either kind begins with
    // a four-byte count.
    if (payload.isEmpty()) {
        *error = QStringLiteral("the frame's content does not unpack");
        return std::nullopt;
    }
    return payload;
}

// Mirrors encodeKeyframe field by field. On false p may be half filled, so it has to be a picture
// the caller can throw away.
bool readKeyframe(Reader& r, CentrePicture& p)
{
    quint32 agents = 0, skills = 0;
    // Every agent takes at least a status record, so the agent count is bounded before anything is
    // sized by it. The skill count is taken as it comes: the loop below grows the lists one skill
    // at a time and stops when the bytes run out.
    if (!r.count(kStatusRecordSize, agents) || !r.get(skills))
        return false;
    const qsizetype n = agents;
    QByteArrayView view;
    if (!r.bytes(2 * n, view))
        return false;
    p.workNos.resize(n);
    // Work numbers are two bytes each, so agent 3 is at bytes 6 and 7.
    for (qsizetype i = 0; i < n; ++i)
        p.workNos[i] = qFromLittleEndian<quint16>(view.data() + 2 * i);
    if (!r.bytes(n * kStatusRecordSize, view))
        return false;
    // Copied out, because the view points into a payload that is gone once applyFrame returns.
    p.statuses = view.toByteArray();
    p.statusSinceMs.resize(n);
    for (qint64& since : p.statusSinceMs)
        if (!r.get(since))
            return false;
    p.ips.resize(n);
    for (quint32& ip : p.ips)
        if (!r.get(ip))
            return false;
    if (!r.bytes(n * kAbstractRecordSize, view))
        return false;
    p.abstracts = view.toByteArray();
    if (!r.block(kSysRecordSize, view))
        return false;
    p.sys = view.toByteArray();
    if (!r.block(kCallsRecordSize, view))
        return false;
    p.calls = view.toByteArray();
    for (quint32 k = 0; k < skills; ++k) {
        qint32 id = 0;
        QByteArrayView queue, info;
        if (!r.get(id) || !r.block(kSkillQueueBufferBytes, queue) || !r.block(kSkillInfoRecordSize, info))
            return false;
        // Queues travel without their trailing zeros, so each is laid into a full zeroed buffer.
        // isWhole and later changes count on that size, and the limit given to block keeps the
        // copy within it.
        QByteArray buffer(kSkillQueueBufferBytes, '\0');
        std::memcpy(buffer.data(), queue.data(), size_t(queue.size()));
        p.skillIds.append(id);
        p.skillQueues.append(buffer);
        p.skillInfos.append(info.toByteArray());
    }
    return getHotline(r, p.hotlines[0]) && getHotline(r, p.hotlines[1]) && r.atEnd();
}

// One step's changes, read whole and checked before any is applied.
struct Change
{
    struct Row
    {
        quint32 index;
        qint64 since;
        // A view into the payload, like the other views in Change, so the payload must stay alive
        // until apply is done. Only unpackedQueue owns its bytes.
        QByteArrayView delta;
    };
    struct Skill
    {
        quint32 index;
        quint8 what;
        QByteArrayView queueDelta, info;
        QByteArray unpackedQueue; // a queue packed against the reader's, unpacked
    };
    std::vector<Row> statuses;
    std::vector<std::pair<quint32, quint32>> ips;
    std::vector<std::pair<quint32, QByteArrayView>> abstracts;
    quint8 flags = 0;
    QByteArrayView sys, calls;
    HotlineDay hotlines[2];
    std::vector<Skill> skills;
};

// Mirrors the order in encodeChange and only reads p: its sizes bound the indexes, and its queues
// serve as dictionaries. Whatever can fail has to fail here, as apply makes no checks.
bool readChange(Reader& r, const CentrePicture& p, Change& c)
{
    const auto agents = quint32(p.workNos.size());
    const auto skills = quint32(p.skillIds.size());
    quint32 n = 0;
    // The least a row takes is a four-byte index, an eight-byte time and one status record.
    if (!r.count(4 + 8 + kStatusRecordSize, n))
        return false;
    c.statuses.resize(n);
    for (Change::Row& row : c.statuses)
        if (!r.get(row.index) || row.index >= agents || !r.get(row.since) ||
            !r.bytes(kStatusRecordSize, row.delta))
            return false;
    // Eight bytes a row: a four-byte index and a four-byte address.
    if (!r.count(8, n))
        return false;
    c.ips.resize(n);
    for (auto& [index, ip] : c.ips)
        if (!r.get(index) || index >= agents || !r.get(ip))
            return false;
    if (!r.count(4 + kAbstractRecordSize, n))
        return false;
    c.abstracts.resize(n);
    for (auto& [index, bytes] : c.abstracts)
        if (!r.get(index) || index >= agents || !r.bytes(kAbstractRecordSize, bytes))
            return false;
    if (!r.get(c.flags))
        return false;
    if ((c.flags & kSysChanged) && !r.block(kSysRecordSize, c.sys))
        return false;
    if ((c.flags & kCallsChanged) && !r.block(kCallsRecordSize, c.calls))
        return false;
    for (int h = 0; h < 2; ++h)
        if ((c.flags & (kHotline0Changed << h)) && !getHotline(r, c.hotlines[h]))
            return false;
    // Five bytes is the least a skill takes, a four-byte index and the byte that says what
    // changed.
    if (!r.count(5, n))
        return false;
    c.skills.resize(n);
    for (Change::Skill& s : c.skills) {
        if (!r.get(s.index) || s.index >= skills || !r.get(s.what))
            return false;
        if ((s.what & kSkillQueueChanged) && !r.block(kSkillQueueBufferBytes, s.queueDelta))
            return false;
        // The dictionary bit only tells how the queue is packed, so without the queue bit it has
        // nothing to describe and the frame is malformed.
        if ((s.what & kSkillQueueDictionary) && !(s.what & kSkillQueueChanged))
            return false;
        if ((s.what & kSkillInfoChanged) && !r.block(kSkillInfoRecordSize, s.info))
            return false;
        if (s.what & kSkillQueueDictionary) {
            // Unpacked now and not in apply, because it can fail. The dictionary is the reader's
            // present queue cut exactly as encodeChange cut its own copy.
            auto queue = unpackAgainst(s.queueDelta, withoutTrailingZeros(p.skillQueues[s.index]));
            if (!queue)
                return false;
            s.unpackedQueue = std::move(*queue);
        }
    }
    return r.atEnd();
}

// Cannot report failure: it relies on readChange having checked indexes and lengths against this
// same picture.
void apply(const Change& c, qint64 modelTimeMs, CentrePicture& p)
{
    p.modelTimeMs = modelTimeMs;
    // data() detaches a byte array that is shared with another picture, which copies it. An
    // unchanged list therefore skips the call, and a changed one makes it once for all rows.
    if (!c.statuses.empty()) {
        char* records = p.statuses.data();
        for (const Change::Row& row : c.statuses) {
            xorInto(records + qsizetype(row.index) * kStatusRecordSize, row.delta);
            p.statusSinceMs[row.index] = row.since;
        }
    }
    for (const auto& [index, ip] : c.ips)
        p.ips[index] = ip;
    // Abstracts arrive as whole new records and are copied over, unlike the status records, which
    // arrive as XOR deltas.
    for (const auto& [index, bytes] : c.abstracts)
        std::memcpy(p.abstracts.data() + qsizetype(index) * kAbstractRecordSize, bytes.data(),
                    size_t(kAbstractRecordSize));
    if (c.flags & kSysChanged)
        p.sys = c.sys.toByteArray();
    if (c.flags & kCallsChanged)
        p.calls = c.calls.toByteArray();
    for (int h = 0; h < 2; ++h)
        if (c.flags & (kHotline0Changed << h))
            p.hotlines[h] = c.hotlines[h];
    for (const Change::Skill& s : c.skills) {
        // Tested first because a packed queue has the queue bit set as well. A queue with that bit
        // alone is an XOR delta; encodeChange always packs, so only this side deals with that
        // form.
        if (s.what & kSkillQueueDictionary)
            p.skillQueues[s.index] = s.unpackedQueue;
        else if (s.what & kSkillQueueChanged)
            xorInto(p.skillQueues[s.index].data(), s.queueDelta);
        if (s.what & kSkillInfoChanged)
            p.skillInfos[s.index] = s.info.toByteArray();
    }
}

} // namespace

// Says whether every per-agent and per-skill list fits the work numbers and skill ids, which the
// offset arithmetic in this file relies on. The lengths of sys, calls and the skill details are
// not looked at. A picture with no agents and no skills passes.
bool CentrePicture::isWhole() const
{
    const qsizetype n = workNos.size();
    const qsizetype s = skillIds.size();
    return statuses.size() == n * kStatusRecordSize && statusSinceMs.size() == n && ips.size() == n &&
           abstracts.size() == n * kAbstractRecordSize && skillQueues.size() == s && skillInfos.size() == s &&
           std::all_of(skillQueues.begin(), skillQueues.end(),
                       [](const QByteArray& q) { return q.size() == kSkillQueueBufferBytes; });
}

// Order matters as well as content, because a change names agents and skills by position: the same
// work numbers in another order are another shape.
bool CentrePicture::sameShape(const CentrePicture& other) const
{
    return workNos == other.workNos && skillIds == other.skillIds;
}

// Expects a whole picture and does not check it. Agents are written field by field, first all work
// numbers, then all status records and so on, so a list of the wrong length would shift everything
// behind it.
QByteArray encodeKeyframe(quint64 seq, const CentrePicture& p)
{
    Writer w;
    w.put(quint32(p.workNos.size()));
    w.put(quint32(p.skillIds.size()));
    for (quint16 workNo : p.workNos)
        w.put(workNo);
    w.bytes(p.statuses);
    for (qint64 since : p.statusSinceMs)
        w.put(since);
    for (quint32 ip : p.ips)
        w.put(ip);
    w.bytes(p.abstracts);
    w.block(p.sys);
    w.block(p.calls);
    for (qsizetype k = 0; k < p.skillIds.size(); ++k) {
        w.put(qint32(p.skillIds[k]));
        w.block(withoutTrailingZeros(p.skillQueues[k]));
        w.block(p.skillInfos[k]);
    }
    putHotline(w, p.hotlines[0]);
    putHotline(w, p.hotlines[1]);
    return framed(FrameKind::Keyframe, seq, p.modelTimeMs, w.out());
}

// Returns nullopt when the agents or skills differ or a picture is not whole; a keyframe is then
// the way to carry the new shape. The reader must hold exactly before for the result to decode to
// after.
std::optional<QByteArray> encodeChange(quint64 seq, const CentrePicture& before, const CentrePicture& after)
{
    if (!before.sameShape(after) || !before.isWhole() || !after.isWhole())
        return std::nullopt;
    const qsizetype n = after.workNos.size();
    Writer w;
    // The indexes are gathered first because the count has to stand in front of the rows.
    std::vector<quint32> changed;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = i * kStatusRecordSize;
        // A new start time alone is enough to send the row, with a delta of nothing but zeros.
        if (after.statusSinceMs[i] != before.statusSinceMs[i] ||
            std::memcmp(after.statuses.constData() + at, before.statuses.constData() + at,
                        size_t(kStatusRecordSize)) != 0)
            changed.push_back(quint32(i));
    }
    w.put(quint32(changed.size()));
    for (quint32 i : changed) {
        const qsizetype at = qsizetype(i) * kStatusRecordSize;
        w.put(i);
        w.put(after.statusSinceMs[i]);
        // Against the record the reader has: mostly zeros, which pack to almost nothing.
        w.bytes(xorOf(QByteArrayView(before.statuses).sliced(at, kStatusRecordSize),
                      QByteArrayView(after.statuses).sliced(at, kStatusRecordSize)));
    }
    std::vector<quint32> ips;
    for (qsizetype i = 0; i < n; ++i)
        if (after.ips[i] != before.ips[i])
            ips.push_back(quint32(i));
    w.put(quint32(ips.size()));
    for (quint32 i : ips) {
        w.put(i);
        w.put(after.ips[i]);
    }
    std::vector<quint32> abstracts;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = i * kAbstractRecordSize;
        if (std::memcmp(after.abstracts.constData() + at, before.abstracts.constData() + at,
                        size_t(kAbstractRecordSize)) != 0)
            abstracts.push_back(quint32(i));
    }
    w.put(quint32(abstracts.size()));
    for (quint32 i : abstracts) {
        w.put(i);
        w.bytes(
            QByteArrayView(after.abstracts).sliced(qsizetype(i) * kAbstractRecordSize, kAbstractRecordSize));
    }
    quint8 flags = 0;
    flags |= after.sys != before.sys ? kSysChanged : 0;
    flags |= after.calls != before.calls ? kCallsChanged : 0;
    flags |= after.hotlines[0] != before.hotlines[0] ? kHotline0Changed : 0;
    flags |= after.hotlines[1] != before.hotlines[1] ? kHotline1Changed : 0;
    w.put(flags);
    if (flags & kSysChanged)
        w.block(after.sys);
    if (flags & kCallsChanged)
        w.block(after.calls);
    for (int h = 0; h < 2; ++h)
        if (flags & (kHotline0Changed << h))
            putHotline(w, after.hotlines[h]);
    // Skills go into a writer of their own, since their number is known only after the loop but
    // has to be written before them.
    Writer skills;
    quint32 skillCount = 0;
    for (qsizetype k = 0; k < after.skillIds.size(); ++k) {
        quint8 what = (after.skillQueues[k] != before.skillQueues[k] ? kSkillQueueChanged : 0) |
                      (after.skillInfos[k] != before.skillInfos[k] ? kSkillInfoChanged : 0);
        if (what == 0)
            continue;
        ++skillCount;
        QByteArray queue;
        if (what & kSkillQueueChanged) {
            // A list that moved on differs almost everywhere from the one before, byte for byte, but
            // is mostly made of it: packed with the reader's queue as the dictionary, it is small.
            queue = packAgainst(withoutTrailingZeros(after.skillQueues[k]),
                                withoutTrailingZeros(before.skillQueues[k]));
            // Added only after the comparison above, so the byte sent for a changed queue is 1 + 4
            // = 5, or 7 when the details changed too.
            what |= kSkillQueueDictionary;
        }
        skills.put(quint32(k));
        skills.put(what);
        if (what & kSkillQueueChanged)
            skills.block(queue);
        if (what & kSkillInfoChanged)
            skills.block(after.skillInfos[k]);
    }
    w.put(skillCount);
    w.bytes(skills.out());
    return framed(FrameKind::Change, seq, after.modelTimeMs, w.out());
}

// Judges a frame by its plain header alone, so a caller can look at kind and sequence without
// unpacking. error is written to without a check and must not be null.
std::optional<FrameHeader> readHeader(const QByteArray& frame, QString* error)
{
    if (frame.size() < kHeaderSize || std::memcmp(frame.constData(), kMagic, 3) != 0) {
        *error = QStringLiteral("not a frame of the centre's picture");
        return std::nullopt;
    }
    Reader r(QByteArrayView(frame).sliced(3, kHeaderSize - 3));
    quint8 version = 0, kind = 0;
    FrameHeader h;
    // The results of these reads are not tested because the size check above leaves 26 bytes, just
    // what 1 + 1 + 8 + 8 + 8 needs.
    r.get(version);
    r.get(kind);
    r.get(h.seq);
    r.get(h.modelTimeMs);
    r.get(h.madeAtMs);
    h.version = version;
    // Comes before the check of the kind, so a frame of another protocol is reported as such even
    // if its kind is unknown here.
    if (version != kLinkProtocolVersion) {
        *error = QStringLiteral("a frame of link protocol %1; this desktop speaks %2")
                     .arg(version)
                     .arg(kLinkProtocolVersion);
        return std::nullopt;
    }
    // Checked as a number before the cast below, so FrameHeader never holds a kind outside the two
    // known ones.
    if (kind != quint8(FrameKind::Keyframe) && kind != quint8(FrameKind::Change)) {
        *error = QStringLiteral("a frame of unknown kind %1").arg(kind);
        return std::nullopt;
    }
    h.kind = FrameKind(kind);
    return h;
}

bool applyFrame(const QByteArray& frame, CentrePicture& picture, QString* error)
{
    const auto header = readHeader(frame, error);
    if (!header)
        return false;
    const auto payload = payloadOf(frame, error);
    if (!payload)
        return false;
    // The reader, and the views in change, point into payload, which lives to the end of this
    // function and so outlasts apply.
    Reader r(*payload);
    if (header->kind == FrameKind::Keyframe) {
        // Built aside and moved over the old picture only when complete. A keyframe needs nothing
        // from the picture before it, so it can also replace one that is empty or out of step.
        CentrePicture next;
        next.modelTimeMs = header->modelTimeMs;
        if (!readKeyframe(r, next) || !next.isWhole()) {
            *error = QStringLiteral("a malformed keyframe");
            return false;
        }
        picture = std::move(next);
        return true;
    }
    Change change;
    // The picture is checked first because readChange and apply address it by position. An empty
    // picture counts as whole, but with no agents or skills every row index is out of range, so a
    // change with rows is refused.
    if (!picture.isWhole() || !readChange(r, picture, change)) {
        *error = QStringLiteral("a malformed change frame");
        return false;
    }
    apply(change, header->modelTimeMs, picture);
    return true;
}

} // namespace host::centre
