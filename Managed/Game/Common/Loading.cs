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
        if (m_Operation != null)
            yield return m_Operation;
        // A load that took replaced this scene, and this coroutine with it: one that goes on here
        // found no game scene or could not load it, and the game would sit on its loading screen.
        Application.QuitWithError(string.Format(GameSettings.GameSceneLoadFailedText, GameSettings.GameSceneName));
    }
}
