using System.Reflection;
using ZolvaEngine;

// Loads the scene named by nextScene additively at frame loadFrame. The scripting API's public
// load replaces the scene, so the engine's own loading call, which takes the load mode, is called
// by reflection.
public class AdditiveLoad : MonoBehaviour
{
    public string nextScene = "";
    public int loadFrame = 3;

    int m_Frames;

    void Update()
    {
        if (++m_Frames != loadFrame)
            return;
        MethodInfo load = typeof(Application).GetMethod("LoadLevelAsync", BindingFlags.Static | BindingFlags.NonPublic, null,
            new[] { typeof(string), typeof(int), typeof(bool), typeof(bool) }, null);
        object operation = load.Invoke(null, new object[] { nextScene, -1, true, false });
        Debug.Log("additive load of " + nextScene + (operation != null ? " started" : " refused"));
    }
}
