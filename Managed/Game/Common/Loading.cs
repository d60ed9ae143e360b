using System;
using System.Collections;
using ZolvaEngine;

// The loading scene's component: frees what the previous scene left, then loads the game scene
// in the background.
public class Loading : MonoBehaviour
{
    AsyncOperation m_Operation;

    void Start()
    {
        GC.Collect();
        // Not waited for: the scene load that follows frees the rest.
        Resources.UnloadUnusedAssets();
        StartCoroutine(loadLevel());
    }

    public IEnumerator loadLevel()
    {
        m_Operation = Application.LoadLevelAsync(GameSettings.GameSceneName);
        yield return m_Operation;
    }
}
