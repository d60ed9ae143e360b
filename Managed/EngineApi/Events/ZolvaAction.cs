namespace ZolvaEngine.Events
{
    // The callables events call: zero to four arguments, nothing returned.
    public delegate void ZolvaAction();
    public delegate void ZolvaAction<T0>(T0 arg0);
    public delegate void ZolvaAction<T0, T1>(T0 arg0, T1 arg1);
    public delegate void ZolvaAction<T0, T1, T2>(T0 arg0, T1 arg1, T2 arg2);
    public delegate void ZolvaAction<T0, T1, T2, T3>(T0 arg0, T1 arg1, T2 arg2, T3 arg3);
}
