#pragma once

#include <memory>

#include "Platform/NetKit/NatTraversal.h"
#include "Platform/NetKit/NetKit.h"

class NetworkManager;

// Asks a connection tester what the network allows this machine: whether its public address can
// be reached (the tester connects back to the network manager's port) or which kind of NAT it
// sits behind. Owns a peer of its own, connected to the tester; the network manager runs its
// update every frame and keeps the status it answers.
class ConnectionTester
{
public:
    enum Status
    {
        kError = -2,
        kUndetermined = -1,
        kPublicAddressReachable = 2,
        kPublicAddressUnreachable = 3,
        kPortRestrictedCone = 5,
        kSymmetric = 6,
        kFullCone = 7,
        kAddressRestrictedCone = 8,
    };
    enum Kind
    {
        kNoTest = 0,
        kNatTypeTest = 1,
        kPublicAddressTest = 2,
    };
    static constexpr double kTimeoutSeconds = 60.0;

    ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Connects the own peer to the tester (or, when connected, asks again) for a test of the
    // kind; false, with the status an error, when the peer cannot start or connect.
    bool Begin(Kind kind);
    // The status after this frame's packets; -2 once the test ran longer than 60 s.
    int Update();
    // Sends the test's request once connected to the tester.
    void StartTest();
    // The tester reached the network manager's port: the public address is reachable.
    void ReachedBack();
    bool IsRunning() const { return m_Kind > kNoTest; }
    int GetStatus() const { return m_Status; }
    NetKit::Peer& GetPeer() { return *m_Peer; }

private:
    void Finish(int status);

    NetworkManager& m_Manager;
    std::unique_ptr<NetKit::Peer> m_Peer;
    NetKit::NatTypeDetectionClient m_Detection;
    NetKit::SystemAddress m_Address;
    int m_Status = kUndetermined;
    int m_Kind = kNoTest;
    double m_StartTime = 0.0;
};
