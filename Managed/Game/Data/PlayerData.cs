using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using ZolvaEngine;

// The player's progress, saved as one line of ten comma-separated fields. Read and written on the
// main thread only; the gift timer's thread merely queues its expiry for the next frame.
public class PlayerData
{
    const int kScoreCount = 10;
    const int kAnimalCount = 25;
    const int kFieldCount = 10;
    const int kGiftMinutes = 5;
    const long kGiftMilliseconds = kGiftMinutes * 60 * 1000;

    public int m_Spare;
    public int m_Coins;
    // The top ten, kept high to low.
    public List<int> m_Scores;
    public int m_AdsOn = 1;
    public int m_ShowTutorial = 1;
    public int m_Animal;
    // Per animal: 0 unlocked, anything else locked; the first animal is free.
    public List<int> m_Locks;
    public int m_GiftPrice = 500;
    public int m_AskReview = 1;
    // When the next free gift is ready; the zero date when none is pending.
    public DateTime m_GiftDue;
    public Timer m_GiftTimer;
    public int m_GiftReady = 1;

    readonly object m_ExpiryLock = new object();
    // The timer that fired since the last frame, under m_ExpiryLock.
    Timer m_ExpiredTimer;

    public PlayerData()
    {
        m_Scores = new List<int>(new int[kScoreCount]);
        m_Locks = new List<int>(kAnimalCount);
        for (int i = 0; i < kAnimalCount; ++i)
            m_Locks.Add(i == 0 ? 0 : 1);
    }

    static string Join(List<int> values)
    {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < values.Count; ++i)
        {
            if (i > 0)
                text.Append(':');
            text.Append(values[i].ToString(CultureInfo.InvariantCulture));
        }
        return text.ToString();
    }

    public string Serialize()
    {
        Debug.Log(GameSettings.SaveLog);
        string[] fields =
        {
            m_Spare.ToString(CultureInfo.InvariantCulture),
            m_Coins.ToString(CultureInfo.InvariantCulture),
            m_AdsOn.ToString(CultureInfo.InvariantCulture),
            Join(m_Scores),
            m_ShowTutorial.ToString(CultureInfo.InvariantCulture),
            m_Animal.ToString(CultureInfo.InvariantCulture),
            Join(m_Locks),
            m_GiftDue.Ticks.ToString(CultureInfo.InvariantCulture),
            m_GiftReady.ToString(CultureInfo.InvariantCulture),
            m_AskReview.ToString(CultureInfo.InvariantCulture),
        };
        return string.Join(",", fields);
    }

    // The save line's fields, from 0: those that are not plain numbers, and those with a range.
    const int kCoinsField = 1;
    const int kScoresField = 3;
    const int kAnimalField = 5;
    const int kLocksField = 6;
    const int kGiftDueField = 7;

    // Each parse answers false for a missing field (null) as for one that is not a number.
    static bool ParseInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value);
    }

    static bool ParseList(string text, out List<int> values)
    {
        values = new List<int>();
        if (text == null)
            return false;
        foreach (string part in text.Split(':'))
        {
            int value;
            if (!ParseInt(part, out value))
                return false;
            values.Add(value);
        }
        return true;
    }

    static bool ParseDate(string text, out DateTime date)
    {
        long ticks;
        date = new DateTime();
        if (!long.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out ticks) ||
            ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks)
            return false;
        date = new DateTime(ticks);
        return true;
    }

    // The first field, from 0, whose value the game cannot use (a negative balance or score, an
    // animal that does not exist, a table of another length), or -1. The screens index the animals
    // and their locks by the selection, and the table keeps exactly its ten best.
    static int FieldOutOfRange(int[] numbers, List<int> scores, List<int> locks)
    {
        if (numbers[kCoinsField] < 0)
            return kCoinsField;
        if (scores.Count != kScoreCount || scores.Exists(score => score < 0))
            return kScoresField;
        if (numbers[kAnimalField] < 0 || numbers[kAnimalField] >= kAnimalCount)
            return kAnimalField;
        if (locks.Count != kAnimalCount)
            return kLocksField;
        return -1;
    }

    // Fills every field from a save line and settles the gift, or, when a field is missing, not a
    // number or out of its range, logs which and changes nothing. Answers whether the line was
    // taken.
    public bool Parse(string text)
    {
        string[] fields = text.Split(',');
        int[] numbers = new int[kFieldCount];
        List<int> scores = null, locks = null;
        DateTime giftDue = new DateTime();
        for (int i = 0; i < kFieldCount; ++i)
        {
            string field = i < fields.Length ? fields[i] : null;
            bool parsed;
            if (i == kScoresField)
                parsed = ParseList(field, out scores);
            else if (i == kLocksField)
                parsed = ParseList(field, out locks);
            else if (i == kGiftDueField)
                parsed = ParseDate(field, out giftDue);
            else
                parsed = ParseInt(field, out numbers[i]);
            if (!parsed)
            {
                Debug.LogError(string.Format(CultureInfo.InvariantCulture, GameSettings.BadSaveFieldLog, i + 1));
                return false;
            }
        }
        int outOfRange = FieldOutOfRange(numbers, scores, locks);
        if (outOfRange >= 0)
        {
            Debug.LogError(string.Format(CultureInfo.InvariantCulture, GameSettings.SaveFieldRangeLog, outOfRange + 1));
            return false;
        }

        m_Spare = numbers[0];
        m_Coins = numbers[1];
        m_AdsOn = numbers[2];
        m_Scores = scores;
        m_ShowTutorial = numbers[4];
        m_Animal = numbers[5];
        m_Locks = locks;
        m_GiftDue = giftDue;
        m_GiftReady = numbers[8];
        m_AskReview = numbers[9];
        SettleGift();
        return true;
    }

    // A due time that has passed makes the gift ready at once, saved; one ahead re-arms the timer.
    // No gift is ever due more than its interval ahead: a later one (the clock was set back, as
    // the local time is at the end of summer time, or the file was edited) is brought forward to
    // one interval from now and saved so.
    void SettleGift()
    {
        if (m_GiftDue.Ticks == 0)
            return;
        DateTime now = DateTime.Now;
        if (m_GiftDue.Ticks < now.Ticks)
        {
            m_GiftReady = 1;
            m_GiftDue = new DateTime();
            GameData.Instance.Save();
            return;
        }
        DateTime latest = now.AddMinutes(kGiftMinutes);
        if (m_GiftDue > latest)
        {
            m_GiftDue = latest;
            ArmGiftTimer(kGiftMilliseconds);
            GameData.Instance.Save();
            return;
        }
        ArmGiftTimer(GiftTimerDelay(m_GiftDue, now));
    }

    // The timer's delay for a gift due at due: the whole seconds left, in milliseconds.
    public static long GiftTimerDelay(DateTime due, DateTime now)
    {
        return (long)(due - now).TotalSeconds * 1000;
    }

    void DropGiftTimer()
    {
        if (m_GiftTimer != null)
            m_GiftTimer.Dispose();
        m_GiftTimer = null;
    }

    void ArmGiftTimer(long delayMilliseconds)
    {
        DropGiftTimer();
        // The one-argument constructor hands the timer itself to the callback.
        m_GiftTimer = new Timer(QueueGiftExpiry);
        m_GiftTimer.Change(delayMilliseconds, Timeout.Infinite);
    }

    // On the timer's thread: only note the expiry; ApplyGiftExpiry acts on it on the main thread.
    void QueueGiftExpiry(object timer)
    {
        lock (m_ExpiryLock)
            m_ExpiredTimer = (Timer)timer;
    }

    public bool GiftExpiryQueued
    {
        get { lock (m_ExpiryLock) return m_ExpiredTimer != null; }
    }

    // Once a frame, on the main thread. A timer dropped or replaced after it fired is ignored.
    public void ApplyGiftExpiry()
    {
        Timer expired;
        lock (m_ExpiryLock)
        {
            expired = m_ExpiredTimer;
            m_ExpiredTimer = null;
        }
        if (expired != null && expired == m_GiftTimer)
            OnGiftTimer(expired);
    }

    public void OnGiftTimer(Timer timer)
    {
        timer.Dispose();
        if (timer == m_GiftTimer)
            m_GiftTimer = null;
        m_GiftDue = new DateTime();
        m_GiftReady = 1;
    }

    public void StartGiftTimer()
    {
        if (m_GiftReady != 0 || m_GiftDue.Ticks != 0)
            return;
        m_GiftDue = DateTime.Now.AddMinutes(kGiftMinutes);
        ArmGiftTimer(kGiftMilliseconds);
    }

    public void RestartGiftTimer()
    {
        m_GiftReady = 0;
        StartGiftTimer();
    }

    public void StopGiftTimer()
    {
        m_GiftDue = new DateTime();
        DropGiftTimer();
    }

    void SortScores()
    {
        m_Scores.Sort();
        m_Scores.Reverse();
    }

    public int GetBestScore()
    {
        SortScores();
        return m_Scores[0];
    }

    public List<int> GetScoresDescending()
    {
        SortScores();
        return m_Scores;
    }

    // A score enters when it beats the lowest entry; the table keeps its ten best.
    public void AddScore(int score)
    {
        SortScores();
        if (m_Scores[m_Scores.Count - 1] < score)
            m_Scores.Add(score);
        SortScores();
        while (m_Scores.Count > kScoreCount)
            m_Scores.RemoveAt(m_Scores.Count - 1);
    }
}
