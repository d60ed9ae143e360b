using System;
using System.Collections.Generic;
using ZolvaEngine;

// One holder object kept across scene loads, carrying a component per registered type name.
public class Singleton : MonoBehaviour
{
    static GameObject s_Holder;
    static readonly Dictionary<string, Component> s_Registry = new Dictionary<string, Component>();
    static bool s_Quitting;

    // The component registered under the type name, added to the holder on first request. An
    // unknown type logs a warning and then fails the lookup with KeyNotFoundException.
    public static Component GetInstance(string typeName)
    {
        if (s_Holder == null)
            MakeHolder();
        if (!s_Registry.ContainsKey(typeName))
        {
            Type type = Type.GetType(typeName);
            if (type != null)
                s_Registry[typeName] = s_Holder.AddComponent(type);
            else
                Debug.LogWarning(GameSettings.SingletonUnknownTypeLog + typeName + GameSettings.SingletonLogEnd);
        }
        return s_Registry[typeName];
    }

    public static bool Contains(string typeName)
    {
        return s_Holder != null && s_Registry.ContainsKey(typeName);
    }

    public static void Remove(string typeName)
    {
        Component registered;
        if (s_Holder == null || !s_Registry.TryGetValue(typeName, out registered))
            return;
        Destroy(registered);
        s_Registry.Remove(typeName);
        Debug.LogWarning(GameSettings.SingletonRemovedLog + typeName + GameSettings.SingletonLogEnd);
    }

    public static bool IsQuitting()
    {
        return s_Quitting;
    }

    // Entries left from a holder that was destroyed name destroyed components; a new holder
    // starts with none of them, so every type gets a live component again.
    static void MakeHolder()
    {
        s_Registry.Clear();
        s_Holder = new GameObject();
        s_Holder.name = GameSettings.SingletonHolderName;
        s_Holder.AddComponent(typeof(Singleton));
    }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void OnApplicationQuit()
    {
        Debug.Log(GameSettings.SingletonQuitLog);
        if (s_Holder != null)
        {
            Destroy(s_Holder);
            s_Holder = null;
        }
        s_Quitting = true;
    }
}
