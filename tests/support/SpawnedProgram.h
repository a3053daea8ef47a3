#pragma once

// A program started with posix_spawn, for a test that keeps handing work to other threads after
// starting it. Qt starts its children with clone(CLONE_VM | CLONE_VFORK); the thread sanitizer
// runs its after-fork code in that child, which shares our memory, and from then on ignores the
// starting thread's reads, writes and locks, so each later hand-over from that thread looks like
// a race. posix_spawn makes its child inside the C library, where the sanitizer does not step in.
// The program writes to this process's standard output and error.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class SpawnedProgram final
{
public:
    SpawnedProgram() = default;
    // Stops it if it still runs.
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // True once the program runs; false with a reason when it could not be started.
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               QString* error);
    // Asks it to end (SIGTERM) and waits up to waitMs for it; one that does not end then is
    // killed and reaped.
    void stop(int waitMs);
    // Sends it a signal (SIGSTOP, SIGCONT...); false when it does not run.
    bool signal(int number);

private:
    bool reaped(int waitMs);

    pid_t m_pid = -1;
};
