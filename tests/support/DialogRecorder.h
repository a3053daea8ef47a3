#pragma once
// Records the host dialogs instead of showing them; question answers are scripted (default: no).

#include "host/orvclient/Untmsgdlg.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

namespace testsupport {

class DialogRecorder final : public host::DialogProvider
{
public:
    enum class Kind
    {
        Error,
        Info,
        Question
    };
    struct Entry
    {
        Kind kind;
        QString text;
        qintptr owner;
    };

    void error(const QString& text, qintptr owner) override;
    void info(const QString& text, qintptr owner) override;
    bool question(const QString& text, qintptr owner) override;

    void answerNext(bool yes);
    QList<Entry> entries() const;
    QStringList texts() const;
    void clear();

private:
    mutable QMutex m_lock;
    QList<Entry> m_entries;
    QList<bool> m_answers;
};

// Installs a recorder while it lives and puts the previous provider back afterwards.
class ScopedDialogRecorder final
{
public:
    ScopedDialogRecorder();
    ~ScopedDialogRecorder();
    DialogRecorder* operator->() const { return m_recorder.get(); }

private:
    std::shared_ptr<DialogRecorder> m_recorder;
    std::shared_ptr<host::DialogProvider> m_previous;
};

} // namespace testsupport
