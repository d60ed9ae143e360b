using System;
using System.Globalization;

namespace ZolvaEngine.SocialPlatforms.Impl
{
    // What a record holds before the platform has filled it.
    static class Placeholders
    {
        // Shared by user profiles and scores.
        internal const string ID = "0";
        internal const string UserName = "Uninitialized";
        internal const string Leaderboard = "unknown leaderboard";
        internal const string Achievement = "unknown achievement";
        internal const string Separator = " - ";

        internal static string Date(DateTime date)
        {
            return date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
        }
    }

    public class UserProfile : IUserProfile
    {
        protected string m_UserName;
        protected string m_ID;
        protected bool m_IsFriend;
        protected UserState m_State;
        protected Texture2D m_Image;

        public UserProfile()
        {
            m_UserName = Placeholders.UserName;
            m_ID = Placeholders.ID;
            m_IsFriend = false;
            m_State = UserState.Offline;
            m_Image = new Texture2D(32, 32);
        }

        public UserProfile(string name, string id, bool friend, UserState state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = friend;
            m_State = state;
            m_Image = image;
        }

        public string userName
        {
            get { return m_UserName; }
        }

        public string id
        {
            get { return m_ID; }
        }

        public bool isFriend
        {
            get { return m_IsFriend; }
        }

        public UserState state
        {
            get { return m_State; }
        }

        public Texture2D image
        {
            get { return m_Image; }
        }

        public void SetUserName(string name)
        {
            m_UserName = name;
        }

        public void SetUserID(string id)
        {
            m_ID = id;
        }

        public void SetImage(Texture2D image)
        {
            m_Image = image;
        }

        public override string ToString()
        {
            return id + Placeholders.Separator + userName + Placeholders.Separator + isFriend + Placeholders.Separator + state;
        }
    }

    public class LocalUser : UserProfile, ILocalUser
    {
        private IUserProfile[] m_Friends;
        private bool m_Authenticated;
        private bool m_Underage;

        public LocalUser()
        {
            m_Friends = new UserProfile[0];
            m_Authenticated = false;
            m_Underage = false;
        }

        public IUserProfile[] friends
        {
            get { return m_Friends; }
        }

        public bool authenticated
        {
            get { return m_Authenticated; }
        }

        public bool underage
        {
            get { return m_Underage; }
        }

        public void SetFriends(IUserProfile[] friends)
        {
            m_Friends = friends;
        }

        public void SetAuthenticated(bool value)
        {
            m_Authenticated = value;
        }

        public void SetUnderage(bool value)
        {
            m_Underage = value;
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

    public class AchievementDescription : IAchievementDescription
    {
        private string m_Title;
        private Texture2D m_Image;
        private string m_AchievedDescription;
        private string m_UnachievedDescription;
        private bool m_Hidden;
        private int m_Points;

        public AchievementDescription(string id, string title, Texture2D image, string achievedDescription, string unachievedDescription,
                                      bool hidden, int points)
        {
            this.id = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public string id { get; set; }

        public string title
        {
            get { return m_Title; }
        }

        public Texture2D image
        {
            get { return m_Image; }
        }

        public string achievedDescription
        {
            get { return m_AchievedDescription; }
        }

        public string unachievedDescription
        {
            get { return m_UnachievedDescription; }
        }

        public bool hidden
        {
            get { return m_Hidden; }
        }

        public int points
        {
            get { return m_Points; }
        }

        public void SetImage(Texture2D image)
        {
            m_Image = image;
        }

        public override string ToString()
        {
            return id + Placeholders.Separator + title + Placeholders.Separator + achievedDescription + Placeholders.Separator +
                   unachievedDescription + Placeholders.Separator + points + Placeholders.Separator + hidden;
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
