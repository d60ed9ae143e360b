namespace ZolvaEngine.UI
{
    // Destroying engine objects the way play mode and edit mode each need.
    public static class Misc
    {
        // While playing, a game object leaves its parent at once, so the hierarchy no longer shows
        // it for the rest of the frame, and is destroyed at the end of the frame.
        public static void Destroy(Object obj)
        {
            if (obj == null)
                return;
            if (Application.isPlaying)
            {
                GameObject gameObject = obj as GameObject;
                if (gameObject != null)
                    gameObject.transform.parent = null;
                Object.Destroy(obj);
            }
            else
            {
                Object.DestroyImmediate(obj);
            }
        }

        public static void DestroyImmediate(Object obj)
        {
            if (obj == null)
                return;
            if (Application.isEditor)
                Object.DestroyImmediate(obj);
            else
                Object.Destroy(obj);
        }
    }
}
