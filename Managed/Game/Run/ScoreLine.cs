using System.Globalization;
using ZolvaEngine;

// The numbered line on top of a pattern: the player passing it counts it once, lights it up and
// throws a few coins.
public class ScoreLine : MonoBehaviour
{
    public GameObject m_CoinPrefab;
    public int m_Number;
    public bool m_Passed;

    const int k_Stripes = 7;

    void OnTriggerEnter2D(Collider2D other)
    {
        if (!other.CompareTag(GameSettings.PlayerTag) || m_Passed)
            return;
        m_Passed = true;
        for (int i = 0; i < k_Stripes; ++i)
        {
            float u = Random.value;
            float v = Random.value;
            Transform stripe = transform.Find(GameSettings.StripePrefix + i.ToString(CultureInfo.InvariantCulture));
            stripe.GetComponent<SpriteRenderer>().color = new Color(0.7f + 0.5f * u, 0.7f + 0.5f * v, 0f, 1f);
        }
        gameObject.GetComponentInChildren<NumberTool>().SetAlpha(1.0f);
        transform.Find(GameSettings.ScoreParticleName).GetComponent<ParticleSystem>().Play();
        int coins = Random.Range(1, 5);
        for (int i = 0; i < coins; ++i)
        {
            GameObject coin = Instantiate(m_CoinPrefab);
            coin.transform.position = transform.position;
        }
        Main controller = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<Main>();
        controller.m_ScoreSound.Play();
        controller.m_Score += 1;
    }
}
