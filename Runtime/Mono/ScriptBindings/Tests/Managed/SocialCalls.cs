using System;
using System.Reflection;
using ZolvaEngine;
using ZolvaEngine.SocialPlatforms;
using ZolvaEngine.SocialPlatforms.Impl;

namespace BindingsTests
{
    // The social records and Resolution as scripts and the platform make them.
    public static class SocialCalls
    {
        static object Field(object target, string name)
        {
            return target.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(target);
        }

        public static string NewAchievement()
        {
            Achievement a = new Achievement();
            return a.id + "|" + a.percentCompleted + "|" + a.completed + "|" + a.hidden + "|" + (a.lastReportedDate == DateTime.MinValue) + "|" + a;
        }

        public static string FullAchievement()
        {
            return new Achievement("007", 42.5, true, false, new DateTime(2024, 5, 6, 7, 8, 9)).ToString();
        }

        public static string NewScore()
        {
            DateTime before = DateTime.Now;
            Score s = new Score("001", 1234);
            DateTime after = DateTime.Now;
            DateTime date = (DateTime)Field(s, "m_Date");
            return s.leaderboardID + "|" + s.value + "|" + Field(s, "m_Rank") + "|" + Field(s, "m_UserID") + "|'" + Field(s, "m_FormattedValue") +
                   "'|" + (before <= date && date <= after) + "|" + (date.Kind == DateTimeKind.Local);
        }

        public static string FullScore()
        {
            return new Score("002", 5000000000L, "G:17", new DateTime(2025, 12, 31, 23, 59, 58), "5,000,000,000", 3).ToString();
        }

        public static string NewLeaderboard()
        {
            Leaderboard l = new Leaderboard();
            return l.id + "|" + l.range.from + "," + l.range.count + "|" + (int)l.userScope + "|" + (int)l.timeScope + "|" +
                   l.GetUserFilter().Length + "|" + ((IScore[])Field(l, "m_Scores")).Length + "|" + ((IScore)Field(l, "m_LocalUserScore")).value;
        }

        public static string LeaderboardText(bool filled)
        {
            Leaderboard l = new Leaderboard();
            if (filled)
            {
                l.id = "001";
                l.range = new ZolvaEngine.SocialPlatforms.Range(5, 20);
                l.userScope = UserScope.FriendsOnly;
                l.timeScope = TimeScope.Week;
                l.SetTitle("Best runs");
                l.SetMaxRange(250);
                l.SetScores(new IScore[] { new Score("001", 1, "a", DateTime.MinValue, "1", 1), new Score("001", 2, "b", DateTime.MinValue, "2", 2) });
                l.SetLocalUserScore(new Score("001", 9, "me", new DateTime(2020, 1, 2, 3, 4, 5), "9", 7));
            }
            else
            {
                l.SetLocalUserScore(new Score("x", 0, "0", DateTime.MinValue, "", -1));
            }
            return l.ToString();
        }

        public static string ResolutionText(int width, int height, int refreshRate)
        {
            Resolution r = new Resolution();
            r.width = width;
            r.height = height;
            r.refreshRate = refreshRate;
            return r.width + "," + r.height + "," + r.refreshRate + "|" + r;
        }
    }
}
