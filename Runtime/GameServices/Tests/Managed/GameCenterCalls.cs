using System;
using System.Collections.Generic;
using System.Reflection;
using ZolvaEngine;
using ZolvaEngine.SocialPlatforms;
using ZolvaEngine.SocialPlatforms.GameCenter;
using ZolvaEngine.SocialPlatforms.Impl;

namespace GameServicesTests
{
    // Requests of the platform as scripts make them; every answer is recorded as a line.
    public static class GameCenterCalls
    {
        static readonly GameCenterPlatform s_Platform = new GameCenterPlatform();
        static readonly List<string> s_Answers = new List<string>();
        static Leaderboard s_Board;

        public static string Answers()
        {
            string text = string.Join("|", s_Answers.ToArray());
            s_Answers.Clear();
            return text;
        }

        static void Answer(string line)
        {
            s_Answers.Add(line);
        }

        public static void Authenticate()
        {
            s_Platform.Authenticate(s_Platform.localUser, ok => Answer("auth:" + ok));
        }

        public static string LocalUser()
        {
            ILocalUser user = s_Platform.localUser;
            return user.authenticated + " " + user.userName + " " + user.id + " " + user.underage;
        }

        public static void LoadFriends()
        {
            s_Platform.LoadFriends(s_Platform.localUser, ok => {
                string names = "";
                foreach (IUserProfile friend in s_Platform.localUser.friends)
                    names += " " + friend.userName + "/" + (friend.image == null ? "-" : friend.image.width.ToString());
                Answer("friends:" + ok + (ok ? names : ""));
            });
        }

        public static void LoadUsers(string commaSeparatedIDs)
        {
            string[] ids = commaSeparatedIDs.Length == 0 ? new string[0] : commaSeparatedIDs.Split(',');
            s_Platform.LoadUsers(ids, users => {
                string names = "";
                foreach (IUserProfile user in users)
                    names += " " + (user == null ? "null" : user.id + ":" + user.userName);
                Answer("users:" + users.Length + names);
            });
        }

        public static void ReportProgress(string id, double percent)
        {
            s_Platform.ReportProgress(id, percent, ok => Answer("progress:" + ok));
        }

        public static void ReportScore(long score, string board)
        {
            s_Platform.ReportScore(score, board, ok => Answer("score:" + ok));
        }

        public static void LoadAchievements()
        {
            s_Platform.LoadAchievements(achievements => {
                string text = "";
                foreach (IAchievement a in achievements)
                    text += " " + a.id + "=" + a.percentCompleted + (a.completed ? "!" : "");
                Answer("achievements:" + achievements.Length + text);
            });
        }

        public static void LoadAchievementDescriptions()
        {
            s_Platform.LoadAchievementDescriptions(descriptions => {
                string text = "";
                foreach (IAchievementDescription d in descriptions)
                    text += " " + d.id + "/" + d.title + "/" + (d.image == null ? "-" : d.image.width.ToString());
                Answer("descriptions:" + descriptions.Length + text);
            });
        }

        public static void LoadScores(string category)
        {
            s_Platform.LoadScores(category, scores => {
                string text = "";
                foreach (IScore s in scores)
                    text += " " + s.leaderboardID + "=" + s.value;
                Answer("scores:" + scores.Length + text);
            });
        }

        // A leaderboard query over a board whose range is 5 to 6; a user filter, when given,
        // asks for those players instead.
        public static void LoadBoard(string category, string userFilter)
        {
            s_Board = (Leaderboard)s_Platform.CreateLeaderboard();
            s_Board.id = category;
            s_Board.range = new ZolvaEngine.SocialPlatforms.Range(5, 2);
            if (userFilter != null)
                typeof(Leaderboard).GetField("m_UserIDs", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(s_Board, userFilter.Split(','));
            s_Platform.LoadScores(s_Board, ok => Answer("board:" + ok + " " + BoardScores()));
        }

        public static bool BoardLoading()
        {
            return s_Platform.GetLoading(s_Board);
        }

        static string BoardScores()
        {
            IScore[] scores = (IScore[])typeof(Leaderboard).GetField("m_Scores", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(s_Board);
            string text = scores.Length.ToString();
            foreach (IScore s in scores)
                text += " " + s.value;
            return text + " title=" + typeof(Leaderboard).GetField("m_Title", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(s_Board);
        }

        public static void ResetAchievements()
        {
            GameCenterPlatform.ResetAllAchievements(ok => Answer("reset:" + ok));
        }

        public static void SetBanner(bool show)
        {
            GameCenterPlatform.ShowDefaultAchievementCompletionBanner(show);
        }

        // A fresh query loaded and disposed twice: whether it is loading after.
        public static bool DisposeTwice()
        {
            ConstructorInfo make = typeof(GcLeaderboard).GetConstructor(BindingFlags.NonPublic | BindingFlags.Instance, null,
                                                                        new[] { typeof(Leaderboard) }, null);
            GcLeaderboard board = (GcLeaderboard)make.Invoke(new object[] { new Leaderboard() });
            MethodInfo load = typeof(GcLeaderboard).GetMethod("Internal_LoadScores", BindingFlags.NonPublic | BindingFlags.Instance);
            MethodInfo loading = typeof(GcLeaderboard).GetMethod("Loading", BindingFlags.NonPublic | BindingFlags.Instance);
            load.Invoke(board, new object[] { "runs", 1, 10, 0, 2 });
            board.Dispose();
            board.Dispose();
            return (bool)loading.Invoke(board, null);
        }

        // The image the engine hands out for the local user, twice: "width same".
        public static string UserImageTwice()
        {
            MethodInfo image = typeof(GameCenterPlatform).GetMethod("Internal_UserImage", BindingFlags.NonPublic | BindingFlags.Static);
            Texture2D first = (Texture2D)image.Invoke(null, null);
            Texture2D second = (Texture2D)image.Invoke(null, null);
            return first.width + "x" + first.height + " " + (first == second);
        }
    
        // The glue's entry points, called directly as the glue calls them.
        static object Entry(string name, params object[] arguments)
        {
            MethodInfo method = typeof(GameCenterPlatform).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            return method.Invoke(null, arguments);
        }

        static UserProfile[] Friends()
        {
            return (UserProfile[])typeof(GameCenterPlatform).GetField("s_friends", BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
        }

        // ClearFriends of the same size keeps the array and its profiles; another size replaces
        // it with empty entries: "same-array kept-profile|new-length first-null".
        public static string ClearFriendsTwice()
        {
            Entry("ClearFriends", 3);
            GcUserProfileData data = new GcUserProfileData { userName = "Ada", userID = "G:2", isFriend = 1 };
            Entry("SetFriends", data, 1);
            UserProfile[] before = Friends();
            Entry("ClearFriends", 3);
            string first = (Friends() == before) + " " + (Friends()[1] != null && Friends()[1].userName == "Ada");
            Entry("ClearFriends", 2);
            return first + "|" + Friends().Length + " " + (Friends()[0] == null);
        }

        // An image for a friend beyond the array changes nothing.
        public static bool FriendImageOutOfRange()
        {
            Entry("ClearFriends", 3);
            UserProfile[] before = Friends();
            Entry("SetFriendImage", new Texture2D(2, 2), 5);
            return Friends() == before && before[0] == null;
        }

        // An empty achievement list reaches the callback (after a log line); with no callback
        // waiting, nothing happens.
        public static void EmptyAchievements(bool withCallback)
        {
            FieldInfo slot = typeof(GameCenterPlatform).GetField("s_AchievementLoaderCallback", BindingFlags.NonPublic | BindingFlags.Static);
            slot.SetValue(null, withCallback ? new Action<IAchievement[]>(a => Answer("achievements:" + a.Length)) : null);
            Entry("AchievementCallbackWrapper", new object[] { new GcAchievementData[0] });
        }

        // A score whose low word is all ones and high word 0.
        public static long LowWordAllOnes()
        {
            GcScoreData data = new GcScoreData { m_Category = "b", m_ValueLow = -1, m_ValueHigh = 0, m_PlayerID = "p", m_FormattedValue = "" };
            return data.ToScore().value;
        }

        // Two loads of one board add two queries; GetLoading asks the first: "count".
        public static int QueriesAfterTwoLoads()
        {
            Leaderboard board = (Leaderboard)s_Platform.CreateLeaderboard();
            board.id = "runs";
            FieldInfo list = typeof(GameCenterPlatform).GetField("m_GcBoards", BindingFlags.NonPublic | BindingFlags.Static);
            int before = ((List<GcLeaderboard>)list.GetValue(null)).Count;
            s_Platform.LoadScores(board, ok => Answer("board:" + ok));
            s_Platform.LoadScores(board, ok => Answer("board:" + ok));
            s_Platform.GetLoading(board);
            return ((List<GcLeaderboard>)list.GetValue(null)).Count - before;
        }

        // The records' defaults as scripts see them.
        public static string NewRecords()
        {
            UserProfile user = new UserProfile();
            LocalUser local = new LocalUser();
            AchievementDescription description = new AchievementDescription("d1", "Title", null, "done", "not yet", true, 5);
            return user.userName + "|" + user.id + "|" + user.isFriend + "|" + (int)user.state + "|" + user.image.width + "x" + user.image.height +
                   "|" + local.friends.Length + " " + local.authenticated + " " + local.underage + "|" + user + "|" + description;
        }
}
}
