#pragma once

// The answer to a hotline query ("start~end" dates): today's half-hour rows of one hotline, as
// the in-process centre gives them and as a desktop's mirror gives them from the same day.

#include "host/centre/CentrePicture.h"
#include "platform/core/DataPacket.h"

#include <QString>

namespace host {

// false when the date range cannot be read; rows only when today lies in it, up to nowMs's slot.
bool hotlineAnswer(const centre::HotlineDay& day, qint64 nowMs, const QString& paramText,
                   platform::DataPacket& out);

} // namespace host
