using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using ZolvaEngine;

namespace GameTests
{
    // Drives the save data and the language table for the native tests.
    public static class GameDataCalls
    {
        static GameData Data
        {
            get { return GameData.Instance; }
        }

        static PlayerData Player
        {
            get { return GameData.Instance.m_PlayerData; }
        }

        static string TemporaryPath
        {
            get { return GameData.SavePath + GameSettings.SaveTemporarySuffix; }
        }

        // The state of a new process: fresh data and no save file, nor anything in its place or its
        // temporary file's, nor lines set aside.
        public static void Reset()
        {
            typeof(GameData).GetField("s_Instance", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, null);
            GameData.s_BeforeSaveReplace = null;
            foreach (string path in new string[] { GameData.SavePath, TemporaryPath })
            {
                if (Directory.Exists(path))
                    Directory.Delete(path, true);
                else
                    File.Delete(path);
            }
            string folder = Path.GetDirectoryName(GameData.SavePath);
            if (Directory.Exists(folder))
            {
                foreach (string damaged in Directory.GetFiles(folder, Path.GetFileName(GameData.SavePath) + GameSettings.SaveDamagedSuffix + "*"))
                    File.Delete(damaged);
            }
        }

        public static string SavePath()
        {
            return GameData.SavePath;
        }

        // The line set aside under the damaged suffix with this number (1: none).
        public static string DamagedLine(int number)
        {
            return Read(GameData.SavePath + GameSettings.SaveDamagedSuffix + (number > 1 ? number.ToString(CultureInfo.InvariantCulture) : ""));
        }

        // A folder where the save file (suffix "") or its temporary file (the temporary suffix) goes.
        public static void MakeFolderAt(string suffix)
        {
            Directory.CreateDirectory(GameData.SavePath + suffix);
        }

        // A new process on the same save file.
        public static void Restart()
        {
            typeof(GameData).GetField("s_Instance", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, null);
        }

        static string Read(string path)
        {
            return File.Exists(path) ? File.ReadAllText(path) : "<none>";
        }

        public static string SaveLine()
        {
            return Read(GameData.SavePath);
        }

        public static string TemporaryLine()
        {
            return Read(TemporaryPath);
        }

        public static void WriteSaveLine(string line)
        {
            File.WriteAllText(GameData.SavePath, line);
        }

        public static string Fields()
        {
            return Player.Serialize();
        }

        public static void Load()
        {
            Data.Load();
        }

        public static void Save()
        {
            Data.Save();
        }

        // A line whose gift is due the given seconds from now (negative: already passed).
        public static string LineWithGiftDueIn(double seconds, int giftReady, int askReview)
        {
            long ticks = DateTime.Now.AddSeconds(seconds).Ticks;
            return "3,250,1,40:30:0:0:0:0:0:0:0:0,0,2,0:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1," +
                   ticks.ToString(CultureInfo.InvariantCulture) + "," + giftReady + "," + askReview;
        }

        public static void Change()
        {
            PlayerData player = Player;
            player.m_Spare = 7;
            player.m_Coins = 1234;
            player.m_AdsOn = 0;
            player.AddScore(35);
            player.m_ShowTutorial = 0;
            player.m_Animal = 3;
            player.m_Locks[3] = 0;
            player.m_GiftReady = 0;
            player.m_AskReview = 0;
        }

        public static int Coins()
        {
            return Player.m_Coins;
        }

        public static void SetCoins(int coins)
        {
            Player.m_Coins = coins;
        }

        // The table, then the score, as "a:b:..." texts; answers the best score and the table after.
        public static string AddScore(string table, int score)
        {
            PlayerData player = new PlayerData();
            player.m_Scores = new List<int>();
            foreach (string entry in table.Split(':'))
                player.m_Scores.Add(int.Parse(entry, CultureInfo.InvariantCulture));
            player.AddScore(score);
            string[] entries = new string[player.m_Scores.Count];
            for (int i = 0; i < entries.Length; ++i)
                entries[i] = player.m_Scores[i].ToString(CultureInfo.InvariantCulture);
            return player.GetBestScore() + "|" + string.Join(":", entries);
        }

        public static long GiftTimerDelay(double secondsAhead)
        {
            DateTime now = new DateTime(2026, 3, 1, 12, 0, 0);
            return PlayerData.GiftTimerDelay(now.AddTicks((long)(secondsAhead * TimeSpan.TicksPerSecond)), now);
        }

        // "ready/due set or zero/timer or none" of the gift.
        public static string Gift()
        {
            PlayerData player = Player;
            return player.m_GiftReady + "/" + (player.m_GiftDue.Ticks != 0 ? "due" : "zero") + "/" + (player.m_GiftTimer != null ? "timer" : "none");
        }

        public static double GiftDueInSeconds()
        {
            return (Player.m_GiftDue - DateTime.Now).TotalSeconds;
        }

        public static void SetGift(int ready, double dueInSeconds)
        {
            Player.m_GiftReady = ready;
            Player.m_GiftDue = dueInSeconds == 0 ? new DateTime() : DateTime.Now.AddSeconds(dueInSeconds);
        }

        public static string StartGiftTimer()
        {
            System.Threading.Timer before = Player.m_GiftTimer;
            DateTime due = Player.m_GiftDue;
            Player.StartGiftTimer();
            return (Player.m_GiftTimer != before ? "new timer" : "same timer") + "/" + (Player.m_GiftDue != due ? "new due" : "same due");
        }

        public static bool GiftExpiryQueued()
        {
            return Player.GiftExpiryQueued;
        }

        public static void StopGiftTimer()
        {
            Player.StopGiftTimer();
        }

        public static string Devices(bool testMode, bool testTablet, bool testPhone)
        {
            GameData data = Data;
            data.m_TestMode = testMode;
            data.m_TestTablet = testTablet;
            data.m_TestPhone = testPhone;
            string answer = (data.IsTablet() ? "tablet" : "-") + "/" + (data.IsNotClassicPhone() ? "not classic" : "classic");
            data.m_TestMode = data.m_TestTablet = data.m_TestPhone = false;
            return answer;
        }

        public static string Generation(int generation)
        {
            return (GameData.IsTabletGeneration(generation) ? "tablet" : "-") + "/" + (GameData.IsClassicPhoneGeneration(generation) ? "classic" : "-");
        }

        public static void ApplySound(bool soundOff)
        {
            Data.m_SoundOff = soundOff;
            Data.ApplySound();
        }

        public static bool SoundOff()
        {
            return Data.m_SoundOff;
        }

        // The table after loading text, as "key=text" entries in key order, "|" between them.
        public static string Language(string text)
        {
            LanguageData language = new LanguageData();
            language.Load(text);
            List<string> keys = new List<string>(language.m_Table.Keys);
            keys.Sort(StringComparer.Ordinal);
            string[] entries = new string[keys.Count];
            for (int i = 0; i < keys.Count; ++i)
                entries[i] = keys[i] + "=" + language.m_Table[keys[i]];
            return string.Join("|", entries);
        }

        // Stops the next save after its temporary file is written, as a crash there would: with an
        // exception no save catches.
        public static void CrashBeforeReplace()
        {
            GameData.s_BeforeSaveReplace = () => { throw new InvalidOperationException("stopped before the rename"); };
        }

        public static void NoCrash()
        {
            GameData.s_BeforeSaveReplace = null;
        }
    }
}
