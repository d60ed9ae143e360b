using ZolvaEngine;

// Moves its object along +x at speed units a second.
public class Slide : MonoBehaviour
{
    public float speed = 4;

    void Update()
    {
        transform.position += new Vector3(speed * Time.deltaTime, 0, 0);
    }
}
