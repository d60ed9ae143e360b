using System;
using System.Globalization;
using GestureKit;
using HashTweenKit;
using ZolvaEngine;
using ZolvaEngine.UI;

// Turns its own object, a horizontal strip of pages, into a paged view: the strip follows a drag
// and snaps to a page at its end, a swipe steps one page, and the label shows "page/count". Page p
// rests at local x = page width × (1 − p). The gesture kit's recognizer on the strip sends the
// drags and swipes.
public class PageView : MonoBehaviour
{
    public Text m_PageLabel;
    public bool m_Dragging;
    public Vector3 m_DragStart;
    public float m_PageWidth = k_PageWidth;
    public int m_Page = 1;
    public int m_PageCount;

    const float k_PageWidth = 150f;

    void Start()
    {
        m_PageWidth = k_PageWidth;
    }

    float RestX(int page)
    {
        return m_PageWidth * (1 - page);
    }

    public void SetPages(int count, int page)
    {
        m_PageCount = count;
        m_Page = page;
        HashTween.Stop(gameObject, false);
        Vector3 position = transform.localPosition;
        transform.localPosition = new Vector3(RestX(page), position.y, position.z);
        UpdatePage();
    }

    public void OnDrag(DragGesture drag)
    {
        if (drag.Phase == DragGesture.Started)
        {
            m_DragStart = transform.localPosition;
            HashTween.Stop(gameObject, false);
            m_Dragging = true;
        }
        if (drag.Phase == DragGesture.Updated)
            transform.localPosition = new Vector3(m_DragStart.x + drag.TotalMove.x, m_DragStart.y, m_DragStart.z);
        // A swipe of the same finger has already sent the strip to its page.
        if (drag.Phase == DragGesture.Ended && !IsMoving())
        {
            // A drag that ends beyond the last page snaps to the last page.
            int page = (int)Math.Ceiling(-(transform.localPosition.x / m_PageWidth));
            m_Page = Math.Min(Math.Max(page, 1), m_PageCount);
            UpdatePage();
            m_Dragging = false;
        }
    }

    bool IsMoving()
    {
        foreach (HashTweenMotion motion in GetComponents<HashTweenMotion>())
        {
            if (motion.IsRunning)
                return true;
        }
        return false;
    }

    public void OnSwipe(SwipeGesture swipe)
    {
        m_Dragging = false;
        const SwipeDirection towardsLeft = SwipeDirection.Left | SwipeDirection.UpperLeftDiagonal | SwipeDirection.LowerLeftDiagonal;
        const SwipeDirection towardsRight = SwipeDirection.Right | SwipeDirection.UpperRightDiagonal | SwipeDirection.LowerRightDiagonal;
        if ((swipe.Direction & towardsLeft) != 0)
            NextPage();
        else if ((swipe.Direction & towardsRight) != 0)
            PreviousPage();
    }

    public void NextPage()
    {
        if (m_Page < m_PageCount)
            ++m_Page;
        UpdatePage();
    }

    public void PreviousPage()
    {
        if (m_Page > 1)
            --m_Page;
        UpdatePage();
    }

    public void UpdatePage()
    {
        HashTween.Stop(gameObject, false);
        HashTween.MoveTo(gameObject, HashTween.Hash("x", RestX(m_Page), "islocal", true));
        m_PageLabel.text = m_Page.ToString(CultureInfo.InvariantCulture) + GameSettings.PageSeparator + m_PageCount.ToString(CultureInfo.InvariantCulture);
    }
}
