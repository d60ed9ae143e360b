#pragma once

#include <semaphore.h>

// Counting semaphore; wake-ups are counted.
class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    void WaitForSignal();
    // False when the time ran out before a signal came.
    bool WaitForSignal(double timeoutSeconds);
    void Signal();
    // Discards pending signals.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
