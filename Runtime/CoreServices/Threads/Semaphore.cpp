/*
 * Wraps an unnamed POSIX semaphore that starts at zero, with waits that resume after a signal
 * handler interrupts them.
 */
#include "Runtime/CoreServices/Threads/Semaphore.h"

#include <cerrno>
#include <ctime>

void Semaphore::Create()
{
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (m_Created)
        sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::WaitForSignal(double timeoutSeconds)
{
    // An absolute deadline, so a retry after EINTR doesn't start the timeout again.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = deadline.tv_nsec + static_cast<long long>(timeoutSeconds * 1e9);
    // Carries whole seconds: 900000000 ns plus a 0.25 s timeout is 1150000000, giving one more
    // second and 150000000 ns.
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    Destroy();
    Create();
}
