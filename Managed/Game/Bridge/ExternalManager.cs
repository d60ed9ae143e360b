using System;
using System.Globalization;
using System.Runtime.InteropServices;
using ZolvaEngine;

// Every other script's way to the native services: Game Center, the share sheet, the review page,
// the device language and the store. It sits on the object named "Script", where the native
// "language" message finds it. In the save data's test mode nothing reaches the native side: each
// operation does nothing or answers locally.
public class ExternalManager : MonoBehaviour
{
    [DllImport("__Internal")]
    static extern void MorvikRestorePurchases();
    [DllImport("__Internal")]
    static extern void MorvikGameCenterLogin();
    [DllImport("__Internal")]
    static extern void MorvikShowLeaderboard();
    [DllImport("__Internal")]
    static extern void MorvikReportScore(string score);
    [DllImport("__Internal")]
    static extern void MorvikShareText(string text);
    [DllImport("__Internal")]
    static extern void MorvikOpenReviewPage(string storeId);
    [DllImport("__Internal")]
    static extern void MorvikRequestLanguage();
    [DllImport("__Internal")]
    static extern void MorvikBuyProduct(string productId);
    [DllImport("__Internal")]
    static extern void MorvikRequestProducts();

    // Taken on first use rather than at construction: components are constructed while scenes load
    // (and while the bundle is built), where the singleton's host object cannot be made.
    GameData m_Data;

    GameData Data
    {
        get
        {
            if (m_Data == null)
                m_Data = GameData.Instance;
            return m_Data;
        }
    }

    bool InTestMode
    {
        get { return Data.m_TestMode; }
    }

    public void Login()
    {
        if (!InTestMode)
            MorvikGameCenterLogin();
    }

    // The answer comes as the "language" message a frame or more later.
    public void InitLanguage()
    {
        if (InTestMode)
            SetLanguage(GameSettings.DefaultLanguage);
        else
            MorvikRequestLanguage();
    }

    // The native message "Script" / "language".
    void language(string code)
    {
        SetLanguage(code);
    }

    // The first table loaded stays for the process. Only the exact default code gets the default
    // table ("en-GB" is another language). A table resource that is missing or not text raises the
    // null-reference error, leaving the table empty.
    public void SetLanguage(string code)
    {
        LanguageData table = Data.m_Language;
        if (table.m_Table.Count > 0)
            return;
        bool primary = string.Equals(code, GameSettings.DefaultLanguage, StringComparison.Ordinal);
        table.m_PrimaryLanguage = primary;
        TextAsset asset = Resources.Load(primary ? GameSettings.DefaultLanguageTable : GameSettings.OtherLanguageTable) as TextAsset;
        table.Load(asset.text);
        // The answer comes after the text tools started: they translate again with the table.
        foreach (ZolvaEngine.Object tool in ZolvaEngine.Object.FindObjectsOfType(typeof(TextTool)))
            ((TextTool)tool).ApplyLanguage();
    }

    // The product list reaches the shop object's ShopListener: from the store a frame or more
    // later, or at once in test mode.
    public void GetProducts()
    {
        if (InTestMode)
            GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().Products(GameSettings.TestModeProducts);
        else
            MorvikRequestProducts();
    }

    public void Buy(string productId)
    {
        if (!InTestMode)
            MorvikBuyProduct(productId);
    }

    public void Restore()
    {
        if (!InTestMode)
            MorvikRestorePurchases();
    }

    public void SubmitScore(int score)
    {
        if (!InTestMode)
            MorvikReportScore(score.ToString(CultureInfo.InvariantCulture));
    }

    public void ShowRank()
    {
        if (!InTestMode)
            MorvikShowLeaderboard();
    }

    public void Share(string text)
    {
        if (!InTestMode)
            MorvikShareText(text);
    }

    // The player is not asked again once the page has been opened.
    public void Review()
    {
        if (InTestMode)
            return;
        Data.m_PlayerData.m_AskReview = 0;
        Data.Save();
        MorvikOpenReviewPage(Data.m_AppId);
    }
}
