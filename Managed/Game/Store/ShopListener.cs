using System;
using System.Collections.Generic;
using ZolvaEngine;

// Receives the store's messages on the object named "Shop" and turns purchases into game state;
// carries the shop's buy and restore handlers. The loading indicator is on from a request until
// the next "HideLoading" or "Transaction".
public class ShopListener : MonoBehaviour
{
    public GameObject m_Loading;
    // The last product text split at its commas: identifier, price, identifier, price, ... Null
    // until the first product text.
    [NonSerialized]
    public string[] m_Items;

    // Product identifier to purchase index, for the process.
    static Dictionary<string, int> s_PurchaseTable;

    static ExternalManager Bridge
    {
        get { return GameObject.Find(GameSettings.ManagerObjectName).GetComponent<ExternalManager>(); }
    }

    // The native message "Shop" / "Products". The store sends the empty text when it knows none of
    // the products: that is an empty list.
    public void Products(string text)
    {
        m_Items = text.Length == 0 ? new string[0] : text.Substring(0, text.Length - 1).Split(',');
        HideLoading();
    }

    public void Buy(string productId)
    {
        m_Loading.SetActive(true);
        Bridge.Buy(productId);
        if (GameData.Instance.m_TestMode)
            Transaction(productId);
    }

    public void Restore()
    {
        m_Loading.SetActive(true);
        Bridge.Restore();
    }

    // The native message "Shop" / "Transaction": a purchase or a restored purchase. Applying one
    // twice changes nothing more, so every restored purchase is simply applied again.
    public void Transaction(string productId)
    {
        print(GameSettings.TransactionLog + productId);
        if (s_PurchaseTable == null)
        {
            s_PurchaseTable = new Dictionary<string, int>(GameSettings.ProductIdentifiers.Length, StringComparer.Ordinal);
            for (int i = 0; i < GameSettings.ProductIdentifiers.Length; ++i)
                s_PurchaseTable.Add(GameSettings.ProductIdentifiers[i], i);
        }
        GameData data = GameData.Instance;
        GameObject manager = GameObject.Find(GameSettings.ManagerObjectName);
        int index;
        if (s_PurchaseTable.TryGetValue(productId, out index))
        {
            if (index == 0)
            {
                data.m_PlayerData.m_AdsOn = 0;
                manager.GetComponent<AdsManager>().DestroyBanner();
            }
            else
                data.m_PlayerData.m_Locks[index] = 0;
        }
        data.Save();
        HideLoading();
        GameUI screens = manager.GetComponent<GameUI>();
        if (screens.m_ShopPanel != null && screens.m_ShopPanel.activeSelf)
            screens.BuildAnimalCards();
    }

    // Also the native message "Shop" / "HideLoading", whose empty argument a method without
    // parameters does not take.
    public void HideLoading()
    {
        print(GameSettings.HideLoadingLog);
        m_Loading.SetActive(false);
    }
}
