using ChainTweenKit;
using ZolvaEngine;
using ZolvaEngine.UI;

// The store panel: the prices of its four products from the list the store sent, its buttons
// pressable only once that list has arrived, the buttons popping in, and purchases and restores.
// The panel shows the list as it was when the panel was last opened.
public class ShopManager : MonoBehaviour
{
    public GameObject m_Loading;
    public Button m_Button1;
    public Button m_Button2;
    public Button m_Button3;
    public Button m_Button4;
    public Button m_Button5;
    public Transform m_Element6;
    public Text m_StatusText;

    void OnEnable()
    {
        Refresh();
    }

    // A shop listener that has had no product text yet knows no products: the panel waits for the
    // list as it does for an empty one.
    public void Refresh()
    {
        string[] items = GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().m_Items;
        Button[] products = { m_Button1, m_Button2, m_Button3, m_Button4 };
        if (items == null || items.Length == 0)
        {
            SetPressable(false);
            m_StatusText.text = GameSettings.StoreWaitingText;
            m_StatusText.gameObject.SetActive(true);
            return;
        }
        for (int i = 0; i < items.Length; i += 2)
        {
            for (int product = 0; product < products.Length; ++product)
            {
                if (items[i] == GameSettings.StoreProducts[product])
                    Label(products[product], GameSettings.StorePriceLabelName).text = items[i + 1];
            }
        }
        SetPressable(true);
        m_StatusText.gameObject.SetActive(false);
        Label(m_Button4, GameSettings.StoreTitleLabelName).text = GameData.Instance.m_Language.m_Table[GameSettings.StoreTitleKey];
        PopIn(m_Button5.transform);
        PopIn(m_Element6);
        foreach (Button product in products)
            PopIn(product.transform);
    }

    static Text Label(Button button, string name)
    {
        return button.transform.Find(name).GetComponent<Text>();
    }

    void SetPressable(bool pressable)
    {
        m_Button5.interactable = pressable;
        m_Button1.interactable = pressable;
        m_Button2.interactable = pressable;
        m_Button4.interactable = pressable;
        m_Button3.interactable = pressable;
    }

    // Grows past its size and settles back.
    public void PopIn(Transform element)
    {
        element.localScale = Vector3.zero;
        element.TweenScale(new Vector3(1.3f, 1.3f, 1f), 0.3f);
        element.TweenScale(Vector3.one, 0.2f).SetDelay(0.3f);
    }

    public void PopInShake(Transform element)
    {
        element.localScale = Vector3.zero;
        element.TweenScale(Vector3.one, 0.3f);
        element.ShakeRotation(1f, 10f, 10, 90f).SetDelay(0.3f);
    }

    public void Close()
    {
        gameObject.SetActive(false);
    }

    public void Buy(string productId)
    {
        m_Loading.SetActive(true);
        Bridge.Buy(productId);
    }

    public void Restore()
    {
        m_Loading.SetActive(true);
        Bridge.Restore();
    }

    static ExternalManager Bridge
    {
        get { return GameObject.Find(GameSettings.ManagerObjectName).GetComponent<ExternalManager>(); }
    }
}
