using ZolvaEngine;

// Raises the weight of its renderer's first blend shape by 5 each frame until it applies fully,
// and logs the weight the renderer then reports.
public class ShapeWidener : MonoBehaviour
{
    float weight;

    void Update()
    {
        if (weight >= 100.0f)
            return;
        weight += 5.0f;
        SkinnedMeshRenderer skin = GetComponent<SkinnedMeshRenderer>();
        skin.SetBlendShapeWeight(0, weight);
        if (weight >= 100.0f)
            Debug.Log("ShapeWidener " + name + ": blend shape weight " + skin.GetBlendShapeWeight(0));
    }
}
