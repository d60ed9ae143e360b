using System;
using System.Runtime.InteropServices;

namespace ZolvaEngine.SocialPlatforms
{
    public enum UserScope
    {
        Global = 0,
        FriendsOnly = 1
    }

    public enum TimeScope
    {
        Today = 0,
        Week = 1,
        AllTime = 2
    }

    // A window of leaderboard positions, the first numbered 1.
    [StructLayout(LayoutKind.Sequential)]
    public struct Range
    {
        public int from;
        public int count;

        public Range(int fromValue, int valueCount)
        {
            from = fromValue;
            count = valueCount;
        }
    }

    public interface IAchievement
    {
        string id { get; set; }
        double percentCompleted { get; set; }
        bool completed { get; }
        bool hidden { get; }
        DateTime lastReportedDate { get; }
    }

    public interface IScore
    {
        string leaderboardID { get; set; }
        long value { get; set; }
    }

    public interface ILeaderboard
    {
        string id { get; set; }
        UserScope userScope { get; set; }
        Range range { get; set; }
        TimeScope timeScope { get; set; }
    }
}
