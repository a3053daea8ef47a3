#pragma once

// Records every message box and question asked through platform::MessageBoxes while it lives,
// and answers them from scripts. Without a scripted answer a box gets its first button (Ok or
// Yes) and a question is cancelled.

#include "platform/controls/MessageBoxes.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace support {

class MessageBoxRecorder final : public platform::MessageBoxes
{
public:
    struct Box
    {
        QString text;
        QString title;
        platform::MsgButtons buttons;
        platform::MsgIcon icon;
    };

    MessageBoxRecorder() : m_previous(platform::MessageBoxes::install(this)) {}
    ~MessageBoxRecorder() override { platform::MessageBoxes::install(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void answerNext(platform::MsgAnswer answer) { m_answers.push_back(answer); }
    void answerTextNext(std::optional<QString> text) { m_texts.push_back(std::move(text)); }
    void answerFileNext(std::optional<QString> fileName) { m_files.push_back(std::move(fileName)); }
    // Runs while a box is "open", as events that arrive during a modal box would.
    void setWhileShown(std::function<void()> hook) { m_whileShown = std::move(hook); }

    const std::vector<Box>& boxes() const { return m_boxes; }
    QStringList texts() const;
    QStringList questions() const { return m_questions; }
    QStringList fileFilters() const { return m_filters; }
    void clear();

    platform::MsgAnswer show(QWidget* parent, const QString& text, const QString& title,
                             platform::MsgButtons buttons, platform::MsgIcon icon) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<QString> askSaveFileName(QWidget* parent, const QString& title,
                                           const QString& filter) override;

private:
    platform::MessageBoxes* m_previous;
    std::vector<Box> m_boxes;
    QStringList m_questions;
    QStringList m_filters;
    std::deque<platform::MsgAnswer> m_answers;
    std::deque<std::optional<QString>> m_texts;
    std::deque<std::optional<QString>> m_files;
    std::function<void()> m_whileShown;
};

} // namespace support
