namespace ZolvaEngine
{
    // Turns the mouse (on a touch screen, the mouse the input manager emulates from touches) into
    // script messages to the game objects under it. The player loop calls DoSendMouseEvents once a
    // frame, before the scripts' Update. Three slots are tracked apart: screen-space GUI elements,
    // 3D colliders and 2D colliders.
    internal class SendMouseEvents
    {
        const int k_GuiSlot = 0;
        const int k_PhysicsSlot = 1;
        const int k_Physics2DSlot = 2;

        // The handler names scripts define, in the order of the messages' roles: down, up as a
        // button, up, drag, over, exit, enter.
        const string k_MouseDown = "OnMouseDown";
        const string k_MouseUpAsButton = "OnMouseUpAsButton";
        const string k_MouseUp = "OnMouseUp";
        const string k_MouseDrag = "OnMouseDrag";
        const string k_MouseOver = "OnMouseOver";
        const string k_MouseExit = "OnMouseExit";
        const string k_MouseEnter = "OnMouseEnter";

        struct HitInfo
        {
            public GameObject gameObject;
            public Camera camera;

            // Every script of the game object defining the handler receives it; one without it is skipped.
            public void SendMessage(string name)
            {
                gameObject.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }

            public static implicit operator bool(HitInfo exists)
            {
                return exists.gameObject != null && exists.camera != null;
            }

            public static bool Matches(HitInfo lhs, HitInfo rhs)
            {
                return lhs.gameObject == rhs.gameObject && lhs.camera == rhs.camera;
            }
        }

        // Per slot: the previous frame's hit (for enter, over and exit), the hit the button went down
        // on (for drag and the two ups) and this frame's hit.
        static readonly HitInfo[] s_LastHits = new HitInfo[] { new HitInfo(), new HitInfo(), new HitInfo() };
        static readonly HitInfo[] s_DownHits = new HitInfo[] { new HitInfo(), new HitInfo(), new HitInfo() };
        static readonly HitInfo[] s_CurrentHits = new HitInfo[] { new HitInfo(), new HitInfo(), new HitInfo() };
        // Reused while the number of cameras stays the same.
        static Camera[] s_CameraBuffer;

        // Called by the engine. With mouseUsedByGui set nothing is hit this frame; with
        // skipRenderTextureCameras set cameras rendering into textures take no part.
        static void DoSendMouseEvents(int mouseUsedByGui, int skipRenderTextureCameras)
        {
            Vector3 mousePosition = Input.mousePosition;

            int cameraCount = Camera.allCamerasCount;
            if (s_CameraBuffer == null || s_CameraBuffer.Length != cameraCount)
                s_CameraBuffer = new Camera[cameraCount];
            Camera.GetAllCameras(s_CameraBuffer);

            for (int slot = 0; slot < s_CurrentHits.Length; ++slot)
                s_CurrentHits[slot] = new HitInfo();

            if (mouseUsedByGui == 0)
            {
                // In ascending depth, so the camera drawn on top decides each slot.
                foreach (Camera camera in s_CameraBuffer)
                {
                    if (camera == null || (skipRenderTextureCameras != 0 && camera.targetTexture != null))
                        continue;
                    if (!camera.pixelRect.Contains(mousePosition))
                        continue;

                    // A camera without a GUI layer leaves the slot to the cameras beneath it; one
                    // with a layer decides it, clearing it when nothing of its own lies under the mouse.
                    GUILayer layer = camera.GetComponent<GUILayer>();
                    if (layer != null)
                    {
                        GUIElement element = layer.HitTest(mousePosition);
                        if (element != null)
                        {
                            s_CurrentHits[k_GuiSlot].gameObject = element.gameObject;
                            s_CurrentHits[k_GuiSlot].camera = camera;
                        }
                        else
                        {
                            s_CurrentHits[k_GuiSlot] = new HitInfo();
                        }
                    }

                    if (camera.eventMask == 0)
                        continue;
                    Ray ray = camera.ScreenPointToRay(mousePosition);
                    float directionZ = ray.direction.z;
                    float distance = Mathf.Approximately(0.0f, directionZ)
                        ? float.PositiveInfinity
                        : Mathf.Abs((camera.farClipPlane - camera.nearClipPlane) / directionZ);
                    int layerMask = camera.cullingMask & camera.eventMask;
                    TakeHit(k_PhysicsSlot, camera, camera.RaycastTry(ray, distance, layerMask));
                    TakeHit(k_Physics2DSlot, camera, camera.RaycastTry2D(ray, distance, layerMask));
                }
            }

            for (int slot = k_GuiSlot; slot <= k_Physics2DSlot; ++slot)
                SendEventsForSlot(slot, s_CurrentHits[slot]);
        }

        // A camera that clears the screen hides what the cameras beneath it hit.
        static void TakeHit(int slot, Camera camera, GameObject hit)
        {
            if (hit != null)
            {
                s_CurrentHits[slot].gameObject = hit;
                s_CurrentHits[slot].camera = camera;
                return;
            }
            CameraClearFlags clearFlags = camera.clearFlags;
            if (clearFlags == CameraClearFlags.Skybox || clearFlags == CameraClearFlags.SolidColor)
                s_CurrentHits[slot] = new HitInfo();
        }

        static void SendEventsForSlot(int slot, HitInfo hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);

            if (down)
            {
                if (hit)
                {
                    s_DownHits[slot] = hit;
                    s_DownHits[slot].SendMessage(k_MouseDown);
                }
            }
            else if (!held)
            {
                if (s_DownHits[slot])
                {
                    if (HitInfo.Matches(hit, s_DownHits[slot]))
                        s_DownHits[slot].SendMessage(k_MouseUpAsButton);
                    s_DownHits[slot].SendMessage(k_MouseUp);
                    s_DownHits[slot] = new HitInfo();
                }
            }
            else if (s_DownHits[slot])
            {
                s_DownHits[slot].SendMessage(k_MouseDrag);
            }

            HitInfo last = s_LastHits[slot];
            if (HitInfo.Matches(hit, last))
            {
                if (hit)
                    hit.SendMessage(k_MouseOver);
            }
            else
            {
                if (last)
                    last.SendMessage(k_MouseExit);
                if (hit)
                {
                    hit.SendMessage(k_MouseEnter);
                    hit.SendMessage(k_MouseOver);
                }
            }
            s_LastHits[slot] = hit;
        }
    }
}
