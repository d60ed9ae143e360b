using System.Globalization;
using HashTweenKit;
using ZolvaEngine;

// Draws integers with digit sprites: one sprite child per digit under the container, laid out
// around the origin, recoloured together; and small fading number popups in the world. Digits go
// back to numbers through the integer parse, so a minus sign stops an operation with the format
// error at that character.
public class NumberTool : MonoBehaviour
{
    public Sprite[] m_Digits;
    public Sprite[] m_PopupDigits;
    public float m_DigitScale = 1.4f;
    public float m_Spacing = 0.38f;
    public float m_Alpha = 0.3f;
    public Transform m_Container;
    public int m_SlotCount;
    public int m_Widest;
    public Vector3 m_Origin;
    public int m_PopupCount;

    const float k_PopupSpacing = 0.2f;
    const float k_PopupFadeTime = 0.3f;
    const float k_PopupFadeDelay = 0.3f;

    static string Decimal(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static int DigitOf(char character)
    {
        return int.Parse(character.ToString(), CultureInfo.InvariantCulture);
    }

    Transform FindDigit(int index)
    {
        return m_Container.Find(GameSettings.DigitPrefix + Decimal(index));
    }

    // A new digit child showing 0, scaled and coloured, under the container.
    Transform MakeDigit(int index)
    {
        GameObject digit = new GameObject();
        digit.name = GameSettings.DigitPrefix + Decimal(index);
        SpriteRenderer sprite = digit.AddComponent<SpriteRenderer>();
        sprite.sprite = m_Digits[0];
        digit.transform.localScale = new Vector3(m_DigitScale, m_DigitScale, 1f);
        sprite.color = new Color(1f, 1f, 1f, m_Alpha);
        digit.transform.parent = m_Container;
        return digit.transform;
    }

    void ShowDigit(Transform digit, int value)
    {
        digit.GetComponent<SpriteRenderer>().sprite = m_Digits[value];
    }

    // n digits centred on the origin, all showing 0; children from n on stay as they are.
    public void SetSlots(int n)
    {
        m_SlotCount = n;
        for (int i = 0; i < n; ++i)
        {
            Transform digit = FindDigit(i);
            if (digit == null)
                digit = MakeDigit(i);
            digit.localScale = new Vector3(m_DigitScale, m_DigitScale, 1f);
            SpriteRenderer sprite = digit.GetComponent<SpriteRenderer>();
            sprite.sprite = m_Digits[0];
            sprite.color = new Color(1f, 1f, 1f, m_Alpha);
            digit.parent = m_Container;
            digit.localPosition = new Vector3(m_Origin.x + i * m_Spacing - m_Spacing * (n - 1) * 0.5f, m_Origin.y, m_Origin.z);
        }
    }

    // The value right-aligned in the slots, padded with zeros; only its lowest digits fit.
    public void ShowPadded(int value)
    {
        string text = Decimal(value);
        for (int i = 0; i < m_SlotCount; ++i)
        {
            Transform digit = FindDigit(m_SlotCount - 1 - i);
            ShowDigit(digit, i < text.Length ? DigitOf(text[text.Length - 1 - i]) : 0);
        }
    }

    public void SetAlpha(float alpha)
    {
        m_Alpha = alpha;
        for (int i = 0; i < m_SlotCount; ++i)
        {
            Transform digit = FindDigit(i);
            if (digit != null)
                digit.GetComponent<SpriteRenderer>().color = new Color(1f, 1f, 1f, alpha);
        }
    }

    // Digits from the origin rightwards; the display keeps as many children as the widest value
    // shown, and those past the value's end are removed.
    public void ShowLeftAligned(int value)
    {
        string text = Decimal(value);
        if (text.Length > m_Widest)
            m_Widest = text.Length;
        for (int i = 0; i < m_Widest; ++i)
        {
            Transform digit = FindDigit(i);
            if (digit == null)
            {
                digit = MakeDigit(i);
                digit.localPosition = new Vector3(m_Origin.x + i * m_Spacing, m_Origin.y, m_Origin.z);
            }
            if (i >= text.Length)
            {
                print(i);
                Destroy(digit.gameObject);
            }
            else
                ShowDigit(digit, DigitOf(text[i]));
        }
    }

    // The mirror of ShowLeftAligned: digits from the origin leftwards, the last digit at the origin;
    // child widest − i is the i-th from the right.
    public void ShowRightAligned(int value)
    {
        string text = Decimal(value);
        if (text.Length > m_Widest)
            m_Widest = text.Length;
        for (int i = 0; i < m_Widest; ++i)
        {
            Transform digit = FindDigit(m_Widest - i);
            if (digit == null)
            {
                digit = MakeDigit(m_Widest - i);
                digit.localPosition = new Vector3(m_Origin.x - i * m_Spacing, m_Origin.y, m_Origin.z);
            }
            if (i >= text.Length)
                Destroy(digit.gameObject);
            else
                ShowDigit(digit, DigitOf(text[text.Length - 1 - i]));
        }
    }

    // The value at (x, y, 0), fading out after a moment; the fade's end removes it.
    public void ShowPopup(int value, float x, float y)
    {
        ++m_PopupCount;
        GameObject popup = new GameObject(GameSettings.PopupPrefix + Decimal(m_PopupCount));
        popup.transform.position = new Vector3(x, y, 0f);
        string text = Decimal(value);
        for (int i = 0; i < text.Length; ++i)
        {
            GameObject digit = new GameObject();
            digit.transform.parent = popup.transform;
            digit.AddComponent<SpriteRenderer>().sprite = m_PopupDigits[DigitOf(text[i])];
            digit.transform.localPosition = new Vector3(k_PopupSpacing * i - k_PopupSpacing * (text.Length - 1) * 0.5f, 0f, 0f);
        }
        HashTween.FadeTo(popup, HashTween.Hash("alpha", 0f, "time", k_PopupFadeTime, "delay", k_PopupFadeDelay, "oncomplete", "RemovePopup",
                                               "oncompletetarget", gameObject, "oncompleteparams", m_PopupCount));
    }

    public void RemovePopup(int number)
    {
        Destroy(GameObject.Find(GameSettings.PopupPrefix + Decimal(number)));
    }
}
