using System;
using ZolvaEngine;

// ZOLVA_NETWORK_ROLE "probe" asks the connection tester at localhost (a host name the setting
// looks up) and
// ZOLVA_CONNECTION_TESTER_PORT what kind of NAT this machine is behind, then, serving a game, whether
// its public address is reachable, and pings 127.0.0.1; it logs each answer. Other roles leave the
// tester and pings alone.
public class NetworkProbe : MonoBehaviour
{
    enum Step { Idle, NatType, PublicAddress, Ping, Done }

    Step step = Step.Idle;
    Ping ping;

    void Start()
    {
        if (Environment.GetEnvironmentVariable("ZOLVA_NETWORK_ROLE") != "probe")
            return;
        Network.connectionTesterIP = "localhost";
        Network.connectionTesterPort = int.Parse(Environment.GetEnvironmentVariable("ZOLVA_CONNECTION_TESTER_PORT"));
        NetworkConnectionError served = Network.InitializeServer(2, 0);
        Debug.Log("NetworkProbe: serving " + served + " on port " + Network.player.port + ", tester at " + Network.connectionTesterIP +
                  ":" + Network.connectionTesterPort);
        Debug.Log("NetworkProbe: NAT test " + Network.TestConnectionNAT());
        step = Step.NatType;
    }

    void Update()
    {
        if (step == Step.NatType)
        {
            ConnectionTesterStatus status = Network.TestConnectionNAT();
            if (status == ConnectionTesterStatus.Undetermined)
                return;
            Debug.Log("NetworkProbe: NAT type " + status);
            Debug.Log("NetworkProbe: public address test " + Network.TestConnection(true));
            step = Step.PublicAddress;
        }
        else if (step == Step.PublicAddress)
        {
            ConnectionTesterStatus status = Network.TestConnection();
            if (status == ConnectionTesterStatus.Undetermined)
                return;
            Debug.Log("NetworkProbe: public address " + status);
            ping = new Ping("127.0.0.1");
            step = Step.Ping;
        }
        else if (step == Step.Ping && ping.isDone)
        {
            Debug.Log("NetworkProbe: ping to " + ping.ip + " done, " + (ping.time >= 0 ? "answered" : "no answer"));
            step = Step.Done;
        }
    }
}
