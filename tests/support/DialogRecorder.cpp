/*
 * Implements a dialog provider that logs each call under one mutex and answers questions from a
 * queue filled beforehand, plus a scope guard that swaps it in and out of the host.
 */
#include "tests/support/DialogRecorder.h"

#include <QStringList>

namespace testsupport {

void DialogRecorder::error(const QString& text, qintptr owner)
{
    QMutexLocker locker(&m_lock);
    m_entries.append({Kind::Error, text, owner});
}

void DialogRecorder::info(const QString& text, qintptr owner)
{
    QMutexLocker locker(&m_lock);
    m_entries.append({Kind::Info, text, owner});
}

bool DialogRecorder::question(const QString& text, qintptr owner)
{
    QMutexLocker locker(&m_lock);
    m_entries.append({Kind::Question, text, owner});
    // Answers are used up in the order given, one per question; an empty queue means no.
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

void DialogRecorder::answerNext(bool yes)
{
    QMutexLocker locker(&m_lock);
    m_answers.append(yes);
}

QList<DialogRecorder::Entry> DialogRecorder::entries() const
{
    QMutexLocker locker(&m_lock);
    return m_entries;
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    // entries() returns a copy, so the lock is free again while the texts are gathered.
    for (const Entry& e : entries())
        out.append(e.text);
    return out;
}

void DialogRecorder::clear()
{
    QMutexLocker locker(&m_lock);
    // Scripted answers not yet used stay queued.
    m_entries.clear();
}

ScopedDialogRecorder::ScopedDialogRecorder()
    : m_recorder(std::make_shared<DialogRecorder>()), m_previous(host::setDialogProvider(m_recorder))
{
}

ScopedDialogRecorder::~ScopedDialogRecorder()
{
    host::setDialogProvider(m_previous);
}

} // namespace testsupport
