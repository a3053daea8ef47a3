#pragma once

// A small centre's picture (three agents, two skills) that the picture's fuzz target changes and
// its seeds are made from.

#include "host/centre/CentrePicture.h"

namespace fuzz {

inline host::centre::CentrePicture smallPicture()
{
    using namespace host::centre;
    CentrePicture p;
    p.modelTimeMs = 1'766'000'000'000;
    p.workNos = {1001, 1002, 1003};
    for (int i = 0; i < 3; ++i) {
        QByteArray record(kStatusRecordSize, '\0');
        record[4] = char(0xE9 + i);
        record[5] = 0x03;
        record[100] = char(1 + i);
        p.statuses += record;
        p.statusSinceMs.append(p.modelTimeMs - 1000 * i);
        p.ips.append(0x7F000001u + quint32(i));
        p.abstracts += QByteArray(kAbstractRecordSize, char(i));
    }
    p.sys = QByteArray(kSysRecordSize, '\1');
    p.calls = QByteArray(kCallsRecordSize, '\2');
    for (int k = 0; k < 2; ++k) {
        p.skillIds.append(101 + k);
        QByteArray queue(kSkillQueueBufferBytes, '\0');
        queue[0] = char(101 + k);
        p.skillQueues.append(queue);
        p.skillInfos.append(QByteArray(kSkillInfoRecordSize, char('a' + k)));
    }
    p.hotlines[0].dayStartMs = p.modelTimeMs - 3'600'000;
    return p;
}

// The frame's content as the fuzz input carries it: a leading byte (its lowest bit: a change
// frame), then the unpacked content.
inline QByteArray fuzzInputOf(const QByteArray& frame)
{
    const auto kind = quint8(frame.at(4));
    return QByteArray(1, char(kind == quint8(host::centre::FrameKind::Change) ? 1 : 0)) +
           qUncompress(frame.mid(host::centre::kFrameHeaderBytes));
}

} // namespace fuzz
