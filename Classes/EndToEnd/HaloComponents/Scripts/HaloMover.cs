using ZolvaEngine;

// Moves the "Mover" halo down 400 units at update 5 and switches the "Red" halo's game object off
// at update 10, logging each.
public class HaloMover : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        if (frame == 5)
        {
            GameObject.Find("Mover").transform.position = new Vector3(250.0f, -200.0f, 190.0f);
            Debug.Log("HaloMover: moved the blue halo at update 5");
        }
        else if (frame == 10)
        {
            GameObject.Find("Red").SetActive(false);
            Debug.Log("HaloMover: switched the red halo off at update 10");
        }
    }
}
