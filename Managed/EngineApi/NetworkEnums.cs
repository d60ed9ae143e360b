namespace ZolvaEngine
{
    // What this machine is in a networked game.
    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    // The result of starting or joining a game, and the reason of "OnFailedToConnect".
    public enum NetworkConnectionError
    {
        InternalDirectConnectFailed = -5,
        IncorrectParameters = -3,
        ProxyConnectionFailed = -2,
        NoError = 0,
        ConnectionFailed = 15,
        AlreadyConnectedToAnotherServer = 16,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
    }

    // What a connection test found out; Undetermined while it runs.
    public enum ConnectionTesterStatus
    {
        Error = -2,
        Undetermined = -1,
        PublicAddressReachable = 2,
        PublicAddressUnreachable = 3,
        PortRestrictedConeNat = 5,
        SymmetricNat = 6,
        FullConeNat = 7,
        AddressRestrictedConeNat = 8,
    }

    // Why "OnDisconnectedFromServer" came.
    public enum NetworkDisconnection
    {
        Disconnected = 19,
        LostConnection = 20,
    }

    // How much the networking logs besides its errors.
    public enum NetworkLogLevel
    {
        Off = 0,
        Informational = 1,
        Full = 2,
    }
}
