#pragma once

// Message boxes and the small modal questions behind one replaceable provider: QMessageBox and
// the standard dialogs by default, a recorder with scripted answers in tests. In an unattended run
// (platform/core/Unattended.h) the default shows nothing modal: the text goes to the host's sink,
// an OK box answers OK, a question No or Cancel, and a text or file name is not given.

#include "platform/controls/ControlTexts.h"

#include <QString>

#include <optional>

class QWidget;

namespace platform {

enum class MsgIcon
{
    None,
    Information,
    Question,
    Warning,
    Critical
};

enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};

enum class MsgAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    virtual MsgAnswer show(QWidget* parent, const QString& text, const QString& title, MsgButtons buttons,
                           MsgIcon icon) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial) = 0;
    // A file name to save to; the filter is "description|pattern|description|pattern...". nullopt
    // when cancelled.
    virtual std::optional<QString> askSaveFileName(QWidget* parent, const QString& title,
                                                   const QString& filter) = 0;

    // The provider in use; the QMessageBox one unless another is installed.
    static MessageBoxes& current();
    // Not owned; nullptr brings back the default. Returns the provider installed before.
    static MessageBoxes* install(MessageBoxes* provider);
};

// Installs a provider for the lifetime of this object.
class ScopedMessageBoxes final
{
public:
    explicit ScopedMessageBoxes(MessageBoxes* provider) : m_previous(MessageBoxes::install(provider)) {}
    ~ScopedMessageBoxes() { MessageBoxes::install(m_previous); }
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

private:
    MessageBoxes* m_previous;
};

// The language of the default provider's buttons (OK, Cancel, Yes, No); unset: Qt's own texts.
void setMessageBoxLanguage(std::optional<ControlLanguage> language);
std::optional<ControlLanguage> messageBoxLanguage();

MsgAnswer msgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString& title = {}, QWidget* parent = nullptr);

// "VoiceFile (*.wav)|*.wav" as a Qt file dialog filter.
QString toQtFileFilter(const QString& filter);

} // namespace platform
