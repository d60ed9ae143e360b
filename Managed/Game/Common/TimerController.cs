using System.Collections.Generic;
using ZolvaEngine;

// Delayed and conditional callbacks, run from the per-frame update. Each frame works on a copy of
// the pending timers, so a timer added by a callback is first looked at in the next frame.
public class TimerController : MonoBehaviour
{
    public delegate void OnCallBack(object argument);
    public delegate bool OnIsCanDo(object argument);

    public class Timer
    {
        public GameObject owner;
        public OnCallBack callback;
        public object argument;
        // Conditional timers only; a delayed timer has no condition.
        public GameObject conditionOwner;
        public OnIsCanDo condition;
        public object conditionArgument;
        // Delayed timers only, in seconds.
        public float timeLeft;
    }

    readonly List<Timer> m_Pending = new List<Timer>();
    readonly List<Timer> m_Working = new List<Timer>();
    readonly List<Timer> m_Fired = new List<Timer>();

    // A condition that already holds runs the callback at once; nothing is stored then.
    public void AddConditional(GameObject owner, OnCallBack callback, object argument, GameObject conditionOwner, OnIsCanDo condition, object conditionArgument)
    {
        if (owner == null || conditionOwner == null || condition == null || callback == null)
            return;
        if (condition(conditionArgument))
        {
            callback(argument);
            return;
        }
        m_Pending.Add(new Timer {
            owner = owner, callback = callback, argument = argument,
            conditionOwner = conditionOwner, condition = condition, conditionArgument = conditionArgument,
        });
    }

    public void AddDelayed(GameObject owner, OnCallBack callback, object argument, float delay)
    {
        if (callback == null || owner == null)
            return;
        m_Pending.Add(new Timer { owner = owner, callback = callback, argument = argument, timeLeft = delay });
    }

    // Only the timers that belong to the object, as owner or as condition owner.
    public void RemoveTimersOf(GameObject target)
    {
        m_Pending.RemoveAll(timer => timer.owner == target || (timer.condition != null && timer.conditionOwner == target));
    }

    void Update()
    {
        m_Working.Clear();
        m_Working.AddRange(m_Pending);
        m_Fired.Clear();
        float deltaTime = Time.deltaTime;
        foreach (Timer timer in m_Working)
        {
            bool fires;
            if (timer.condition != null)
                fires = timer.condition(timer.conditionArgument);
            else
            {
                // Strictly below 0: a timer left at exactly 0 waits one more frame.
                timer.timeLeft -= deltaTime;
                fires = timer.timeLeft < 0f;
            }
            if (fires)
            {
                timer.callback(timer.argument);
                m_Fired.Add(timer);
            }
        }
        foreach (Timer timer in m_Fired)
            m_Pending.Remove(timer);
    }
}
