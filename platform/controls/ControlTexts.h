#pragma once

// The controls' own captions, menu entries and cell texts, in the two languages a host can set on
// a control (its Language property), so that a run shows one language throughout.

#include <QString>

namespace platform {

enum class ControlLanguage
{
    Chinese,
    English
};

enum class ControlText
{
    // Agent grid headers, in column order.
    HeaderExtension,
    HeaderAgentId,
    HeaderName,
    HeaderAni,
    HeaderDnis,
    HeaderReport,
    HeaderStatus,
    HeaderRecording,
    HeaderTimeout,
    // Agent grid menu.
    TakeOver,
    HangUp,
    ForceNotReady,
    ForceReady,
    ForceDisconnect,
    ForceLogout,
    Listen,
    BargeIn,
    RegisterCti,
    UnregisterCti,
    MakeCallMenu,
    ScreenView,
    Evaluate,
    // Agent grid status line, cells and the make-call question.
    Registered,
    NotRegistered,
    RegisterFirst, // the menu's word on what the greyed operations need
    TimeoutCell,   // %1: the status
    RecordingCell, // %1: the channel
    MakeCallTitle,
    MakeCallNumber,
    // Queue grid headers.
    QueueHeaderName,
    QueueHeaderWaiting,
    QueueHeaderLongestWait,
    // Buttons of the message boxes and questions.
    ButtonOk,
    ButtonCancel,
    ButtonYes,
    ButtonNo,
    Count
};

QString controlText(ControlText text, ControlLanguage language);

} // namespace platform
