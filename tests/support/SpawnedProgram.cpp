#include "tests/support/SpawnedProgram.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// The byte strings and the null-ended pointer array an exec call takes.
struct CStrings
{
    explicit CStrings(const QStringList& list)
    {
        for (const QString& s : list)
            bytes.push_back(s.toLocal8Bit());
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

} // namespace

SpawnedProgram::~SpawnedProgram()
{
    stop(5000);
}

bool SpawnedProgram::start(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, QString* error)
{
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(environment.toStringList());
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, argv.pointers[0], nullptr, nullptr, argv.pointers.data(), envp.pointers.data());
    if (rc != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    m_pid = pid;
    return true;
}

void SpawnedProgram::stop(int waitMs)
{
    if (reaped(0))
        return;
    ::kill(m_pid, SIGTERM);
    if (reaped(waitMs))
        return;
    ::kill(m_pid, SIGKILL); // our own child, which did not end when asked
    reaped(-1);
}

bool SpawnedProgram::signal(int number)
{
    return m_pid > 0 && ::kill(m_pid, number) == 0;
}

// True once the child has ended and been reaped (or none was started); waitMs below 0 waits
// as long as it takes.
bool SpawnedProgram::reaped(int waitMs)
{
    if (m_pid < 0)
        return true;
    const QDeadlineTimer deadline(std::max(waitMs, 0));
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, waitMs < 0 ? 0 : WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) {
            m_pid = -1;
            return true;
        }
        if (r == 0 && deadline.hasExpired())
            return false;
        if (r == 0)
            QThread::msleep(10);
    }
}
