#pragma once
// The status-duration alarm of the office maps: a figure flashes while its agent stays in one
// status longer than the threshold set for that status. The thresholds live in the alarm-settings
// window (TfrmStatusAlarm) that every office map of the process shares.

#include "host/orvclient/Unttypdef.h"
#include "monvista/dialogs/UnitStatusAlarm.h"

// True when the seconds in the status exceed its threshold (equal does not); both unsigned 32-bit.
// Throws std::out_of_range for a status code without a threshold.
bool AlarmDue(const TAlarmThresholds& thresholds, const TAgentStatusRec& status);
