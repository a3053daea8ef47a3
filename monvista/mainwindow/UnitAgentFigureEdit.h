#pragma once
// What the monitor window's edit mode needs besides the form: the seat list text of the export and
// the two modal questions (the leave prompt and the save dialog), each behind a hook that tests
// replace.

#include "monvista/config/UnitConfigFile.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The standard save dialog of the export.
struct TSeatListSaveDialog
{
    QString Title;
    QString Filter; // "description|pattern"
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
};
// The chosen file name, or nullopt when cancelled.
using TSeatListSaveHook = std::function<std::optional<QString>(QWidget* parent, const TSeatListSaveDialog&)>;
// Installs the hook (empty: the file dialog again) and returns the one installed before.
TSeatListSaveHook SetSeatListSaveHook(TSeatListSaveHook hook);
std::optional<QString> AskSeatListFile(QWidget* parent, const TSeatListSaveDialog& dialog);

enum class TLeaveEditAnswer
{
    Yes,
    No,
    Cancel
};
// A Yes/No/Cancel message box with the exclamation icon.
using TLeaveEditPromptHook =
    std::function<TLeaveEditAnswer(QWidget* parent, const QString& text, const QString& caption)>;
TLeaveEditPromptHook SetLeaveEditPromptHook(TLeaveEditPromptHook hook);
TLeaveEditAnswer AskLeaveEdit(QWidget* parent, const QString& text, const QString& caption);

// Lines 1 to 5 of every office block, each ended by CR LF.
QString SeatListHeader(quint16 userId, const QDateTime& now);
// One office's block: the header, its city and office lines, the closing rule, an empty line, then
// "description : address" for every seat of the office in store order.
QString SeatListBlock(const QString& header, const QString& cityName, const AF_Office& office,
                      const std::vector<AF_Seat>& seats);
// A city or office name as part of a file name: path separators and characters no file name may
// hold become '_', so a name can never lead the file out of the chosen folder.
QString SeatListNamePart(const QString& name);
