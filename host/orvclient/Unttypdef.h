/*
 * Gives typed access to fixed-size byte blocks exchanged with the call-centre host. A record is
 * filled by assign() or in place through data(), read and changed through named accessors, and
 * handed on by data() or toByteArray(). The HOST_FIELD macros generate getter and setter pairs
 * bound to byte offsets; these go through the number and text methods of THostRecord, which reach
 * the bytes through at(). The concrete records add no data of their own, so bytes without an
 * accessor survive a round trip unchanged. Size checks at the end stop the build when a record no
 * longer matches its expected length.
 */
#pragma once
// The host's binary records. Each is a byte array of exactly the host's size; fields are read and
// written little-endian at their offsets, so the layout never depends on the compiler's packing.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host {

// Texts inside host records are code page 936, zero-terminated or zero-padded within their field.
QString recordText(const std::uint8_t* field, std::size_t size);
// size counts bytes, terminator included, and must be at least 1: a field of 23 holds 22 bytes of
// text, or 11 Chinese characters in code page 936. The whole field is overwritten from a fresh
// buffer, so no tail of a longer old text remains.
void setRecordText(std::uint8_t* field, std::size_t size, const QString& text);

} // namespace host

// The array is the one data member and there is no virtual function, so sizeof equals N and the
// alignment is 1. Derived records must keep it that way and add accessors, not members.
template <std::size_t N>
class THostRecord
{
public:
    static constexpr std::size_t Size = N;

    // A std::array of bytes is not zeroed by itself; without the fill a new record would hold
    // indeterminate values.
    THostRecord() { m_bytes.fill(0); }

    void clear() { m_bytes.fill(0); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    // Lets a caller fill the record in place; at most Size bytes may be written through the
    // pointer.
    std::uint8_t* data() { return m_bytes.data(); }

    // The result is an independent copy of N bytes; later changes to the record do not reach it.
    QByteArray toByteArray() const
    {
        QByteArray out(static_cast<qsizetype>(N), '\0');
        std::memcpy(out.data(), m_bytes.data(), N);
        return out;
    }
    // Copies as much as fits; a short input leaves the rest zero.
    void assign(const QByteArray& bytes)
    {
        assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // A null pointer gives a record of zeros. The source must not lie inside this record, since
    // the fill wipes it before the copy. With N = 8, five input bytes fill offsets 0..4 and leave
    // 5..7 zero; of twelve, the last four are dropped.
    void assign(const char* bytes, std::size_t size)
    {
        m_bytes.fill(0);
        if (bytes)
            std::memcpy(m_bytes.data(), bytes, std::min(size, N));
    }

    quint8 u8(std::size_t off) const { return at(off, 1)[0]; }
    // Low byte first: the bytes 34 12 (hex) give 0x1234. Joining single bytes makes odd offsets
    // valid and keeps the processor's byte order out of it.
    quint16 u16(std::size_t off) const
    {
        const auto* p = at(off, 2);
        return static_cast<quint16>(p[0] | (p[1] << 8));
    }
    quint32 u32(std::size_t off) const
    {
        const auto* p = at(off, 4);
        // Each byte is widened to quint32 before its shift; as a plain int, a top byte of 0x80 or
        // more shifted by 24 would run into the sign bit.
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }
    // The same four bytes taken as two's complement: FF FF FF FF gives -1.
    qint32 i32(std::size_t off) const { return static_cast<qint32>(u32(off)); }

    void setU8(std::size_t off, quint8 v) { at(off, 1)[0] = v; }
    void setU16(std::size_t off, quint16 v)
    {
        auto* p = at(off, 2);
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    void setU32(std::size_t off, quint32 v)
    {
        auto* p = at(off, 4);
        // Byte i takes bits 8*i to 8*i+7, so 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void setI32(std::size_t off, qint32 v) { setU32(off, static_cast<quint32>(v)); }

    // size is the full width of the field, not the length of the text in it.
    QString text(std::size_t off, std::size_t size) const { return host::recordText(at(off, size), size); }
    void setText(std::size_t off, std::size_t size, const QString& v)
    {
        host::setRecordText(at(off, size), size, v);
    }

    // Compares all N bytes, including those without an accessor and those after a text's
    // terminator, so two records can show equal fields and still differ.
    friend bool operator==(const THostRecord& a, const THostRecord& b) { return a.m_bytes == b.m_bytes; }

private:
    // Offsets are checked here and nowhere else, and just in builds where Q_ASSERT is active;
    // otherwise the caller's offset is used as it is. In a 37-byte record the last valid offset of
    // a 4-byte value is 33.
    const std::uint8_t* at(std::size_t off, std::size_t len) const
    {
        Q_ASSERT(off + len <= N);
        return m_bytes.data() + off;
    }
    std::uint8_t* at(std::size_t off, std::size_t len)
    {
        Q_ASSERT(off + len <= N);
        return m_bytes.data() + off;
    }

    std::array<std::uint8_t, N> m_bytes;
};

// Offsets count bytes from the start of the record. Neither overlapping fields nor an offset past
// the end is rejected when compiling; the latter shows up in the assertion of at().
#define HOST_FIELD_U8(get, set, off)                                                                         \
    quint8 get() const                                                                                       \
    {                                                                                                        \
        return u8(off);                                                                                      \
    }                                                                                                        \
    void set(quint8 v)                                                                                       \
    {                                                                                                        \
        setU8(off, v);                                                                                       \
    }
#define HOST_FIELD_U16(get, set, off)                                                                        \
    quint16 get() const                                                                                      \
    {                                                                                                        \
        return u16(off);                                                                                     \
    }                                                                                                        \
    void set(quint16 v)                                                                                      \
    {                                                                                                        \
        setU16(off, v);                                                                                      \
    }
#define HOST_FIELD_U32(get, set, off)                                                                        \
    quint32 get() const                                                                                      \
    {                                                                                                        \
        return u32(off);                                                                                     \
    }                                                                                                        \
    void set(quint32 v)                                                                                      \
    {                                                                                                        \
        setU32(off, v);                                                                                      \
    }
#define HOST_FIELD_TEXT(get, set, off, size)                                                                 \
    QString get() const                                                                                      \
    {                                                                                                        \
        return text(off, size);                                                                              \
    }                                                                                                        \
    void set(const QString& v)                                                                               \
    {                                                                                                        \
        setText(off, size, v);                                                                               \
    }

// Agent status record; bytes not named here are carried unread.
struct TAgentStatusRec final : THostRecord<176>
{
    // The name covers bytes 6 to 28, which puts workGroupId at the odd offset 29. The last named
    // field ends at byte 153.
    HOST_FIELD_U16(workNo, setWorkNo, 4)
    HOST_FIELD_TEXT(name, setName, 6, 23)
    HOST_FIELD_U16(workGroupId, setWorkGroupId, 29)
    HOST_FIELD_U16(status, setStatus, 100)
    HOST_FIELD_U32(statusSeconds, setStatusSeconds, 102)
    HOST_FIELD_U16(holdCount, setHoldCount, 110)
    HOST_FIELD_U16(answerCount, setAnswerCount, 112)
    HOST_FIELD_U16(callOutCount, setCallOutCount, 116)
    HOST_FIELD_U16(transferCount, setTransferCount, 118)
    HOST_FIELD_U16(transferOutCount, setTransferOutCount, 120)
    HOST_FIELD_U16(innerCallCount, setInnerCallCount, 124)
    HOST_FIELD_U16(longNoAnswerCount, setLongNoAnswerCount, 126)
    HOST_FIELD_U16(busyCount, setBusyCount, 128)
    HOST_FIELD_U16(idleCount, setIdleCount, 130)
    HOST_FIELD_U16(leaveCount, setLeaveCount, 132)
    HOST_FIELD_U16(overLeaveCount, setOverLeaveCount, 134)
    HOST_FIELD_U32(leaveSeconds, setLeaveSeconds, 136)
    HOST_FIELD_U32(overLeaveSeconds, setOverLeaveSeconds, 144)
    HOST_FIELD_U16(agentReleaseCount, setAgentReleaseCount, 148)
    HOST_FIELD_U32(totalTalkSeconds, setTotalTalkSeconds, 150)
};

// System status of the call-centre server.
struct TDBCCC_SYSTEM_INFO final : THostRecord<37>
{
    // The fields leave no gap: 21 bytes of text and eight 16-bit values make 37.
    HOST_FIELD_TEXT(version, setVersion, 0, 21)
    HOST_FIELD_U16(callsInSystem, setCallsInSystem, 21)
    HOST_FIELD_U16(queuedCalls, setQueuedCalls, 23)
    HOST_FIELD_U16(agentsTalking, setAgentsTalking, 25)
    HOST_FIELD_U16(agentsAtWork, setAgentsAtWork, 27)
    HOST_FIELD_U16(busyAgents, setBusyAgents, 29)
    HOST_FIELD_U16(idleAgents, setIdleAgents, 31)
    HOST_FIELD_U16(configuredSkills, setConfiguredSkills, 33)
    HOST_FIELD_U16(connections, setConnections, 35)
};

// Call statistics; the host defines the contents, we carry them unchanged.
struct TDBCCC_CALL_STATIC_INFO final : THostRecord<192>
{
};

// Statistics of one skill queue (an "ACD" in the host's words).
struct TSkillQueueStat final : THostRecord<62>
{
    static constexpr int ListCount = 6;

    // signedInAgents and idleAgents share their bytes with listLength(0) at 34 and listLength(2)
    // at 42; setting one changes the other.
    HOST_FIELD_U32(longestWaitTime, setLongestWaitTime, 18)
    HOST_FIELD_U32(queuedCalls, setQueuedCalls, 22)
    HOST_FIELD_U32(avgTalkDuration, setAvgTalkDuration, 26)
    HOST_FIELD_U32(estimatedWaitTime, setEstimatedWaitTime, 30)
    HOST_FIELD_U32(signedInAgents, setSignedInAgents, 34)
    HOST_FIELD_U32(idleAgents, setIdleAgents, 42)
    HOST_FIELD_U32(seventhCount, setSeventhCount, 58)

    // Length of agent list k (0..5) of the skill's agent-list record.
    quint32 listLength(int k) const { return u32(34 + 4 * std::size_t(k)); }
    // k must be 0..5. The lengths lie at 34, 38, 42, 46, 50 and 54; the next offset, 58, already
    // belongs to seventhCount.
    void setListLength(int k, quint32 v) { setU32(34 + 4 * std::size_t(k), v); }
};

// Six lists of 16-bit work numbers of one skill; list 0 signed in, list 2 idle.
struct TSkillAgentList final : THostRecord<36012>
{
    static constexpr int ListCount = 6;
    // Two leading bytes, then 6002 bytes per list: list 1 starts at 6004 and list 5 at 30012.
    static constexpr std::size_t listOffset(int k) { return 2 + 6002 * std::size_t(k); }
    // Lists 0 to 4 have 6002 bytes, or 3001 numbers; the last has the remaining 6000 bytes, or
    // 3000 numbers.
    static constexpr int capacity(int k) { return k == ListCount - 1 ? 3000 : 3001; }

    // i counts from 0 and must stay below capacity(list). The check in at() covers the record's
    // end, not the list's: workNo(0, 3001) would read offset 6004, the first number of list 1.
    quint16 workNo(int list, int i) const { return u16(listOffset(list) + 2 * std::size_t(i)); }
    void setWorkNo(int list, int i, quint16 v) { setU16(listOffset(list) + 2 * std::size_t(i), v); }
};

// The buffer handed to QuerySkillQueueStat: 2 bytes, the statistics record, then the lists back to back.
inline constexpr int kSkillQueueBufferSize = 36000;
// With 62 bytes of statistics from here on, the lists begin at byte 64 of the buffer.
inline constexpr int kSkillQueueStatOffset = 2;

// One agent of the host's list of all agents.
struct TDBCCC_AGENT_ABSTRACT final : THostRecord<8>
{
    // Packed without gaps, 2 + 1 + 2 + 2 + 1 = 8 bytes, so both 16-bit values after agentType sit
    // at odd offsets.
    HOST_FIELD_U16(circuitNo, setCircuitNo, 0)
    HOST_FIELD_U8(agentType, setAgentType, 2)
    HOST_FIELD_U16(workNo, setWorkNo, 3)
    HOST_FIELD_U16(workGroup, setWorkGroup, 5)
    HOST_FIELD_U8(status, setStatus, 7)
};

// Skill information; the name carries the comma-separated group and description parts.
struct TSkillInfoEx final : THostRecord<264>
{
    // 4 + 256 + 4 fills the record; the name can hold 255 bytes and its terminator.
    HOST_FIELD_U32(skillId, setSkillId, 0)
    HOST_FIELD_TEXT(skillName, setSkillName, 4, 256)
    HOST_FIELD_U32(priority, setPriority, 260)
};

// Information on the supervisor's current call.
struct TCallingInfo final : THostRecord<96>
{
    // serialNo ends at byte 82, so byte 83 has no accessor, and neither have bytes 92 to 95 at the
    // end.
    HOST_FIELD_TEXT(callerNo, setCallerNo, 0, 32)
    HOST_FIELD_TEXT(calledNo, setCalledNo, 32, 32)
    HOST_FIELD_TEXT(serialNo, setSerialNo, 64, 19) // at most 18 characters and a terminator
    HOST_FIELD_U32(callType, setCallType, 84)
    HOST_FIELD_U32(startTime, setStartTime, 88)
};

#undef HOST_FIELD_U8
#undef HOST_FIELD_U16
#undef HOST_FIELD_U32
#undef HOST_FIELD_TEXT

// A data member or virtual function added to a record changes sizeof and fails here, as does a
// changed template argument.
static_assert(sizeof(TAgentStatusRec) == 176 && TAgentStatusRec::Size == 176);
static_assert(sizeof(TDBCCC_SYSTEM_INFO) == 37 && TDBCCC_SYSTEM_INFO::Size == 37);
static_assert(sizeof(TDBCCC_CALL_STATIC_INFO) == 192 && TDBCCC_CALL_STATIC_INFO::Size == 192);
static_assert(sizeof(TSkillQueueStat) == 62 && TSkillQueueStat::Size == 62);
static_assert(sizeof(TSkillAgentList) == 36012 && TSkillAgentList::Size == 36012);
// 30012 + 2 * 3000 = 36012: the last list ends exactly where the record does.
static_assert(TSkillAgentList::listOffset(5) + 2 * TSkillAgentList::capacity(5) == TSkillAgentList::Size);
static_assert(sizeof(TDBCCC_AGENT_ABSTRACT) == 8 && TDBCCC_AGENT_ABSTRACT::Size == 8);
static_assert(sizeof(TSkillInfoEx) == 264 && TSkillInfoEx::Size == 264);
static_assert(sizeof(TCallingInfo) == 96 && TCallingInfo::Size == 96);
static_assert(kSkillQueueStatOffset + TSkillQueueStat::Size <= kSkillQueueBufferSize);
