#pragma once

// While alive, a process without a session bus (no DBUS_SESSION_BUS_ADDRESS) has one whose address
// no transport serves. SDL connects to the session bus on its first subsystem start (screen saver,
// input methods); without a session, the bus library would spawn a helper to launch a bus nobody
// here uses, a child process on every start, where the unserved address fails the connection at
// once. A session's own address is left alone. Start-up thread only: it changes the environment.
class NoSessionBusLaunch
{
public:
    NoSessionBusLaunch();
    ~NoSessionBusLaunch();
    NoSessionBusLaunch(const NoSessionBusLaunch&) = delete;
    NoSessionBusLaunch& operator=(const NoSessionBusLaunch&) = delete;

private:
    bool m_Set = false;
};
