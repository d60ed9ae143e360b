using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.UI;
using ZolvaEngine.UI.CoroutineTween;

namespace UITests
{
    // The smallest concrete graphic: the base quad, with its geometry and material updates and its
    // dirty callbacks written to the event log as "name.geometry", "name.layout" and so on.
    public class TestGraphic : Graphic
    {
        public void LogDirtyCallbacks()
        {
            RegisterDirtyLayoutCallback(LogLayout);
            RegisterDirtyVerticesCallback(LogVertices);
            RegisterDirtyMaterialCallback(LogMaterial);
        }

        public void StopLoggingDirtyCallbacks()
        {
            UnregisterDirtyLayoutCallback(LogLayout);
            UnregisterDirtyVerticesCallback(LogVertices);
            UnregisterDirtyMaterialCallback(LogMaterial);
        }

        void LogLayout()
        {
            EventLog.Add(name + ".layout");
        }

        void LogVertices()
        {
            EventLog.Add(name + ".vertices");
        }

        void LogMaterial()
        {
            EventLog.Add(name + ".material");
        }

        protected override void UpdateGeometry()
        {
            EventLog.Add(name + ".geometry");
            base.UpdateGeometry();
        }

        protected override void UpdateMaterial()
        {
            EventLog.Add(name + ".updateMaterial");
            base.UpdateMaterial();
        }
    }

    // Writes the quads it is handed to the event log ("count: x,y u,v; ..." with the first colour)
    // and appends one quad of its own when asked to.
    public class RecordingVertexModifier : MonoBehaviour, IVertexModifier
    {
        public bool appendQuad;

        public void ModifyVertices(List<UIVertex> verts)
        {
            var line = new System.Text.StringBuilder(name + ".modify " + verts.Count + ":");
            for (int i = 0; i < verts.Count; i++)
            {
                UIVertex v = verts[i];
                line.Append(" " + v.position.x + "," + v.position.y + "," + v.position.z + " " + v.uv0.x + "," + v.uv0.y);
            }
            if (verts.Count > 0)
                line.Append(" colour " + verts[0].color);
            EventLog.Add(line.ToString());
            if (!appendQuad)
                return;
            for (int i = 0; i < 4; i++)
                verts.Add(UIVertex.simpleVert);
        }
    }

    // Replaces the material with its own and logs the name of the material it was given.
    public class RecordingMaterialModifier : MonoBehaviour, IMaterialModifier
    {
        public Material replacement;

        public Material GetModifiedMaterial(Material baseMaterial)
        {
            EventLog.Add(name + " got " + (baseMaterial == null ? "null" : baseMaterial.name));
            return replacement;
        }
    }

    // A raycast filter that logs being asked and answers as set.
    public class RecordingRaycastFilter : MonoBehaviour, ICanvasRaycastFilter
    {
        public bool accepts = true;

        public bool IsRaycastLocationValid(Vector2 sp, Camera eventCamera)
        {
            EventLog.Add(name + ".filter");
            return accepts;
        }
    }

    // A rebuild element that runs the scenario's step at the layout stage.
    public class LayoutStageElement : MonoBehaviour, ICanvasElement
    {
        public System.Action atLayout;

        public void Rebuild(CanvasUpdate executing)
        {
            if (executing == CanvasUpdate.Layout && atLayout != null)
                atLayout();
        }

        public bool IsDestroyed()
        {
            return this == null;
        }
    }

    // A tween value that logs every step; its target can be taken away.
    public struct LoggedTween : ITweenValue
    {
        public string label;
        public bool hasTarget;
        public float seconds;
        public bool unscaled;

        public void TweenValue(float floatPercentage)
        {
            EventLog.Add(label + " " + floatPercentage.ToString("0.###"));
        }

        public bool ignoreTimeScale
        {
            get { return unscaled; }
        }

        public float duration
        {
            get { return seconds; }
        }

        public bool ValidTarget()
        {
            return hasTarget;
        }
    }

    // A behaviour that hosts a tween runner of logged tweens.
    public class TweenHost : MonoBehaviour
    {
        public readonly TweenRunner<LoggedTween> runner = new TweenRunner<LoggedTween>();
    }
}
