using ZolvaEngine;

// Loads the scene named by nextScene additively at frame loadFrame.
public class AdditiveLoad : MonoBehaviour
{
    public string nextScene = "";
    public int loadFrame = 3;

    int m_Frames;

    void Update()
    {
        if (++m_Frames != loadFrame)
            return;
        AsyncOperation operation = Application.LoadLevelAsync(nextScene, -1, true, false);
        Debug.Log("additive load of " + nextScene + (operation != null ? " started" : " refused"));
    }
}
