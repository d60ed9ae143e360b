using System;
using System.Globalization;

namespace ZolvaEngine.SocialPlatforms.Impl
{
    // What a record holds before the platform has filled it.
    static class Placeholders
    {
        // Shared by user profiles and scores.
        internal const string ID = "0";
        internal const string Leaderboard = "unknown leaderboard";
        internal const string Achievement = "unknown achievement";
        internal const string Separator = " - ";

        internal static string Date(DateTime date)
        {
            return date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
        }
    }

    public class Achievement : IAchievement
    {
        private bool m_Completed;
        private bool m_Hidden;
        private DateTime m_LastReportedDate;

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            this.id = id;
            this.percentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public Achievement(string id, double percent) : this(id, percent, false, false, DateTime.MinValue)
        {
        }

        public Achievement() : this(Placeholders.Achievement, 0.0)
        {
        }

        public string id { get; set; }

        public double percentCompleted { get; set; }

        public bool completed
        {
            get { return m_Completed; }
        }

        public bool hidden
        {
            get { return m_Hidden; }
        }

        public DateTime lastReportedDate
        {
            get { return m_LastReportedDate; }
        }

        public override string ToString()
        {
            return id + Placeholders.Separator + percentCompleted.ToString(CultureInfo.InvariantCulture) + Placeholders.Separator +
                   m_Completed + Placeholders.Separator + m_Hidden + Placeholders.Separator + Placeholders.Date(m_LastReportedDate);
        }
    }

    public class Score : IScore
    {
        private DateTime m_Date;
        // Kept as the platform hands it over; nothing in the API reads it back.
#pragma warning disable 414
        private string m_FormattedValue;
#pragma warning restore 414
        private string m_UserID;
        private int m_Rank;

        public Score(string leaderboardID, long value) : this(leaderboardID, value, Placeholders.ID, DateTime.Now, "", -1)
        {
        }

        public Score(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            this.leaderboardID = leaderboardID;
            this.value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public string leaderboardID { get; set; }

        public long value { get; set; }

        public override string ToString()
        {
            return ZolvaString.Format("Rank: '{0}' Value: '{1}' Category: '{2}' PlayerID: '{3}' Date: '{4}'", m_Rank, value, leaderboardID,
                                      m_UserID, Placeholders.Date(m_Date));
        }
    }

    public class Leaderboard : ILeaderboard
    {
        private bool m_Loading;
        private IScore m_LocalUserScore;
        private uint m_MaxRange;
        private IScore[] m_Scores;
        private string m_Title;
        private string[] m_UserIDs;

        public Leaderboard()
        {
            id = Placeholders.Leaderboard;
            range = new Range(1, 10);
            userScope = UserScope.Global;
            timeScope = TimeScope.AllTime;
            m_Loading = false;
            m_LocalUserScore = new Score(Placeholders.Leaderboard, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = Placeholders.Leaderboard;
            m_UserIDs = new string[0];
        }

        public string id { get; set; }

        public UserScope userScope { get; set; }

        public Range range { get; set; }

        public TimeScope timeScope { get; set; }

        public void SetLocalUserScore(IScore score)
        {
            m_LocalUserScore = score;
        }

        public void SetMaxRange(uint maxRange)
        {
            m_MaxRange = maxRange;
        }

        public void SetScores(IScore[] scores)
        {
            m_Scores = scores;
        }

        public void SetTitle(string title)
        {
            m_Title = title;
        }

        public string[] GetUserFilter()
        {
            return m_UserIDs;
        }

        public override string ToString()
        {
            return ZolvaString.Format("ID: '{0}' Loading: '{1}' LocalUserScore: '{2}' MaxRange: '{3}' Title: '{4}' Range: [{5},{6}] " +
                                      "UserScope: '{7}' TimeScope: '{8}' Scores: '{9}'",
                                      id, m_Loading, m_LocalUserScore, m_MaxRange, m_Title, range.from, range.count, userScope, timeScope,
                                      m_Scores == null ? 0 : m_Scores.Length);
        }
    }
}
