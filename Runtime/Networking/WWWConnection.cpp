/*
 * Keeps one process-wide atomic pointer to the shell's connection table; the table itself is not
 * copied.
 */
#include "Runtime/Networking/WWWConnection.h"

#include <atomic>

namespace
{
std::atomic<const WWWConnectionFunctions*> s_Functions{nullptr};
}

void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions)
{
    s_Functions.store(functions);
}

const WWWConnectionFunctions* GetWWWConnectionFunctions()
{
    return s_Functions.load();
}
