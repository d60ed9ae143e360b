using ZolvaEngine;

// Turning and swinging props remove themselves once they are this far below the camera.
public static class PropBelowCamera
{
    const float k_Distance = 4f;

    public static void DestroyWhenPassed(GameObject prop)
    {
        if (prop.transform.position.y < Camera.main.transform.position.y - k_Distance)
            Object.Destroy(prop);
    }
}
