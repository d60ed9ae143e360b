using System;
using ZolvaEngine;

// Reports the behaviour life cycle the player drives: one line from Awake, one from Start and
// one from every Update.
public class LifecycleLogger : MonoBehaviour
{
    int m_Updates;

    void Awake()
    {
        Console.WriteLine("LifecycleLogger: Awake");
    }

    void Start()
    {
        Console.WriteLine("LifecycleLogger: Start");
    }

    void Update()
    {
        m_Updates++;
        Console.WriteLine("LifecycleLogger: Update " + m_Updates);
    }
}
