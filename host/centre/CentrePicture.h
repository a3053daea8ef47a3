#pragma once

// What a desktop's data pass reads of the centre, as both ends of the push link hold it, and the
// frames that carry it: a keyframe holds the whole picture at a sequence number, a change frame
// what one step of the centre's model changed since the frame before. Records are the host
// package's bytes; seconds in status are not carried (they change by themselves every second):
// each agent's status start is, and the reader derives the seconds from its own clock.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace host::centre {

// The link's own version: a desktop and a centre of different versions do not talk.
inline constexpr int kLinkProtocolVersion = 2;

// The host package's record sizes, as the picture keeps them.
inline constexpr qsizetype kStatusRecordSize = 176;
inline constexpr qsizetype kStatusSecondsOffset = 102; // the one field left zero in the picture
inline constexpr qsizetype kAbstractRecordSize = 8;
inline constexpr qsizetype kSysRecordSize = 37;
inline constexpr qsizetype kCallsRecordSize = 192;
inline constexpr qsizetype kSkillInfoRecordSize = 264;
inline constexpr qsizetype kSkillQueueBufferBytes = 36000;

// One hotline's day: half-hour slots of offered, answered, self-service offered and answered,
// agent offered and answered.
struct HotlineDay
{
    static constexpr int kSlots = 48;
    static constexpr int kValues = 6;
    qint64 dayStartMs = 0;
    std::array<std::array<quint32, kValues>, kSlots> slots{};
    friend bool operator==(const HotlineDay&, const HotlineDay&) = default;
};

struct CentrePicture
{
    qint64 modelTimeMs = 0;
    // Per agent, in the centre's order.
    QList<quint16> workNos;
    QByteArray statuses;         // status records back to back, seconds in status zero
    QList<qint64> statusSinceMs; // when each agent's status began, centre time
    QList<quint32> ips;          // IPv4 of the agent's PC, 0 while signed out
    QByteArray abstracts;        // agent abstract records back to back
    QByteArray sys;              // system status record
    QByteArray calls;            // call statistics record
    // Per skill, in the centre's order.
    QList<int> skillIds;
    QList<QByteArray> skillQueues; // whole queue buffers
    QList<QByteArray> skillInfos;
    std::array<HotlineDay, 2> hotlines{};

    // Every size agrees with the agent and skill counts.
    bool isWhole() const;
    // The same agents and skills in the same order: a change frame can carry one to the other.
    bool sameShape(const CentrePicture& other) const;
    friend bool operator==(const CentrePicture&, const CentrePicture&) = default;
};

enum class FrameKind : quint8
{
    Keyframe = 1,
    Change = 2,
};

struct FrameHeader
{
    int version = 0;
    FrameKind kind = FrameKind::Change;
    quint64 seq = 0;
    qint64 modelTimeMs = 0;
    qint64 madeAtMs = 0; // the centre's wall clock when the frame was made
};

// Magic, version, kind, sequence number, model time and the time it was made, then the packed content.
inline constexpr qsizetype kFrameHeaderBytes = 3 + 1 + 1 + 8 + 8 + 8;

// No frame may unpack to more than this (a keyframe of 10,000 agents is about 2.3 MB).
inline constexpr qsizetype kMaxFrameBytes = 64 * 1024 * 1024;

QByteArray encodeKeyframe(quint64 seq, const CentrePicture& picture);
// nullopt when the two differ in shape: only a keyframe can carry that.
std::optional<QByteArray> encodeChange(quint64 seq, const CentrePicture& before, const CentrePicture& after);

// The header alone; nullopt with the reason for bytes that are no frame of this version.
std::optional<FrameHeader> readHeader(const QByteArray& frame, QString* error);
// A keyframe replaces the picture; a change frame applies on top of it (the caller checks that the
// sequence numbers follow on). Nothing is changed when the frame is malformed, is of another shape
// or of another version: false with the reason.
bool applyFrame(const QByteArray& frame, CentrePicture& picture, QString* error);

} // namespace host::centre
