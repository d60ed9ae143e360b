using ZolvaEngine;

// An obstacle: the player touching its trigger ends the run, once, while one is in progress.
public class Hinder : MonoBehaviour
{
    void OnTriggerEnter2D(Collider2D other)
    {
        if (!other.CompareTag(GameSettings.PlayerTag))
            return;
        Main controller = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<Main>();
        if (controller.m_Playing)
            controller.GameOver();
    }
}
