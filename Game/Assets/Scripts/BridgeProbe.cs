using ZolvaEngine;

// Asks the native bridge for the device language and the store's products when it starts, then
// reports, once each, the frame on which the language table and the product list arrived.
public class BridgeProbe : MonoBehaviour
{
    // A key whose text the report shows.
    public string probeKey = "Play";

    bool m_LanguageReported;
    bool m_ProductsReported;

    void Start()
    {
        ExternalManager bridge = GetComponent<ExternalManager>();
        bridge.InitLanguage();
        bridge.GetProducts();
        Debug.Log("BridgeProbe: asked at frame " + Time.frameCount);
    }

    void Update()
    {
        LanguageData language = GameData.Instance.m_Language;
        if (!m_LanguageReported && language.m_Table.Count > 0)
        {
            m_LanguageReported = true;
            Debug.Log("BridgeProbe: language at frame " + Time.frameCount + ": " + language.m_Table.Count + " texts, default " +
                      language.m_PrimaryLanguage + ", " + probeKey + " = " + language.m_Table[probeKey]);
        }
        string[] items = GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().m_Items;
        if (!m_ProductsReported && items != null)
        {
            m_ProductsReported = true;
            Debug.Log("BridgeProbe: products at frame " + Time.frameCount + ": " + items.Length / 2 + " products, first " +
                      (items.Length > 1 ? items[0] + " at " + items[1] : "none"));
        }
    }
}
