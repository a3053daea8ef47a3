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
    m_boxes.clear();
    m_questions.clear();
    m_filters.clear();
}

platform::MsgAnswer MessageBoxRecorder::show(QWidget*, const QString& text, const QString& title,
                                             platform::MsgButtons buttons, platform::MsgIcon icon)
{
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

std::optional<QString> MessageBoxRecorder::askText(QWidget*, const QString&, const QString& label,
                                                   const QString&)
{
    m_questions << label;
    if (m_texts.empty())
        return std::nullopt;
    auto text = m_texts.front();
    m_texts.pop_front();
    return text;
}

std::optional<QString> MessageBoxRecorder::askSaveFileName(QWidget*, const QString&, const QString& filter)
{
    m_filters << filter;
    if (m_files.empty())
        return std::nullopt;
    auto file = m_files.front();
    m_files.pop_front();
    return file;
}

} // namespace support
