/*
 * Translates between the raw bytes of the break datagrams and plain structs, each field sitting at
 * a fixed byte offset. The readers give nothing when the bytes they insist on are absent; request
 * and time-out then share one routine for the agent fields. In the other direction the answer is
 * laid into the sender's message buffer but not sent, which is left to the caller. No state is
 * kept here between calls.
 */
#include "monvista_cti/aux/AuxDatagram.h"

#include "platform/multicast/MulticastSender.h"

namespace AuxDatagram {

namespace {

// The five texts fill 60 bytes in a row, so only the start differs: from 18 a request's party ends
// just before byte 78, from 16 a time-out's ends at its full 76 bytes.
Party readParty(const DatagramReader& reader, qsizetype first)
{
    Party party;
    party.agentId = reader.textAt(first, 16);
    party.staffId = reader.textAt(first + 16, 6);
    party.extension = reader.textAt(first + 22, 16);
    party.position = reader.textAt(first + 38, 16);
    party.roleGroupId = reader.textAt(first + 54, 6);
    return party;
}

} // namespace

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    // A text of nothing but spaces has begin equal to end by now, so the result is empty.
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<Request> readRequest(const DatagramReader& reader)
{
    const auto applyType = reader.int16At(16);
    if (!applyType)
        return std::nullopt;
    Request request;
    request.applyType = *applyType;
    const Party party = readParty(reader, 18);
    request.party.agentId = trimSpaces(party.agentId);
    request.party.staffId = trimSpaces(party.staffId);
    request.party.extension = trimSpaces(party.extension);
    request.party.position = trimSpaces(party.position);
    request.party.roleGroupId = trimSpaces(party.roleGroupId);
    // 256 bytes at 78 are not used.
    request.reason = trimSpaces(reader.textAt(334, 512));
    return request;
}

std::optional<QString> readAnswerStaffId(const DatagramReader& reader)
{
    // The answer's fields sit one byte further on than the request's, behind its decision byte.
    constexpr qsizetype kStaffIdOffset = 35;
    if (!reader.has(kStaffIdOffset, 1))
        return std::nullopt;
    return trimSpaces(reader.textAt(kStaffIdOffset, 6));
}

std::optional<Party> readTimeout(const DatagramReader& reader)
{
    if (!reader.has(MonitorDatagram::kBodyOffset, 1))
        return std::nullopt;
    return readParty(reader, 16);
}

double oleDate(const QDateTime& time)
{
    // The date and the time of day must come from the same local time. 1 January 1900 at 18:00
    // gives 2 days plus 64800000 / 86400000, so 2.75.
    const QDateTime local = time.toLocalTime();
    constexpr double kMsecsPerDay = 86400000.0;
    return double(QDate(1899, 12, 30).daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

bool buildAnswer(platform::MulticastSender& sender, const Answer& answer, const QDateTime& sent)
{
    sender.NewMessage(kAnswerSize);
    // In the lines below "&& ok" stands last, so each field is still written after an earlier one
    // failed, and a single failure makes the result false.
    bool ok = sender.PutInteger(qint16(MonitorDatagram::kMagic), 0);
    ok = sender.PutLong(kAnswerSize, 2) && ok;
    ok = sender.PutInteger(qint16(kAnswerKind), 6) && ok;
    ok = sender.PutDouble(oleDate(sent), 8) && ok;
    ok = sender.PutInteger(kApplyRest, 16) && ok;
    ok = sender.PutByte(answer.decision, 18) && ok;
    ok = sender.PutText(answer.party.agentId, 19, 16) && ok;
    ok = sender.PutText(answer.party.staffId, 35, 6) && ok;
    ok = sender.PutText(answer.party.extension, 41, 16) && ok;
    ok = sender.PutText(answer.party.position, 57, 16) && ok;
    ok = sender.PutText(answer.party.roleGroupId, 73, 6) && ok;
    ok = sender.PutText(QString(), 79, 256) && ok;
    ok = sender.PutText(answer.comment, 335, 512) && ok;
    return ok;
}

} // namespace AuxDatagram
