/*
 * Takes the place of real message boxes and input prompts, so tests run without anyone clicking.
 * Each call is logged first and then answered from the front of its own queue: one for boxes, one
 * for texts, one for file names.
 */
#include "tests/support/MessageBoxRecorder.h"

namespace support {

QStringList MessageBoxRecorder::texts() const
{
    QStringList texts;
    for (const auto& box : m_boxes)
        texts << box.text;
    return texts;
}

void MessageBoxRecorder::clear()
{
    // Only the logs are emptied; queued answers and the hook stay in force.
    m_boxes.clear();
    m_questions.clear();
    m_filters.clear();
}

platform::MsgAnswer MessageBoxRecorder::show(QWidget*, const QString& text, const QString& title,
                                             platform::MsgButtons buttons, platform::MsgIcon icon)
{
    // Logged before the hook runs, so the hook already finds this box in boxes() and can still
    // queue the answer for it.
    m_boxes.push_back({text, title, buttons, icon});
    if (m_whileShown)
        m_whileShown();
    if (!m_answers.empty()) {
        const auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    const bool yesNo = buttons == platform::MsgButtons::YesNo || buttons == platform::MsgButtons::YesNoCancel;
    return yesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
}

namespace {

// The next scripted answer; none left (or a scripted cancel) is nullopt.
std::optional<QString> takeFront(std::deque<std::optional<QString>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    const bool given = answers.front().has_value();
    // The text is moved out before pop_front destroys the element that holds it.
    QString value = given ? std::move(*answers.front()) : QString();
    answers.pop_front();
    return given ? std::optional<QString>(std::move(value)) : std::nullopt;
}

} // namespace

std::optional<QString> MessageBoxRecorder::askText(QWidget*, const QString&, const QString& label,
                                                   const QString&)
{
    m_questions << label;
    return takeFront(m_texts);
}

std::optional<QString> MessageBoxRecorder::askSaveFileName(QWidget*, const QString&, const QString& filter)
{
    m_filters << filter;
    return takeFront(m_files);
}

} // namespace support
