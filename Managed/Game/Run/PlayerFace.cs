using ZolvaEngine;

// Dresses the player as the selected animal, and its shadow with it.
public class PlayerFace : MonoBehaviour
{
    public Sprite[] m_Faces;

    public void Refresh()
    {
        GetComponent<SpriteRenderer>().sprite = m_Faces[GameData.Instance.m_PlayerData.m_Animal];
        GetComponent<GameObjectShadow>().Refresh();
    }
}
