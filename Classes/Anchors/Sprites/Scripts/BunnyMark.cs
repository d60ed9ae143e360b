using System;
using ZolvaEngine;

// ANCHOR_N bunnies (1000 when unset) bouncing in the 640x960 screen, moved a frame at a time as
// the anchors' protocol says: p += v; v.y += 0.5; bounce off the sides, lose speed on the floor
// and sometimes jump, stop at the ceiling. Positions are pixels from the top-left corner, y down;
// the scene's y runs up, hence the sign. ANCHOR_SCALE draws them smaller for the fill diagnostic.
public class BunnyMark : MonoBehaviour
{
    const float MaxX = 608f;
    const float MaxY = 928f;
    const float Gravity = 0.5f;

    public GameObject bunny;

    Transform[] m_Transforms;
    float[] m_X, m_Y, m_VX, m_VY;
    System.Random m_Random = new System.Random(12345);

    static string Setting(string name)
    {
        return Environment.GetEnvironmentVariable(name);
    }

    float Uniform(float low, float high)
    {
        return low + (float)m_Random.NextDouble() * (high - low);
    }

    void Start()
    {
        int count;
        if (!int.TryParse(Setting("ANCHOR_N"), out count) || count < 1)
            count = 1000;
        float scale;
        if (!float.TryParse(Setting("ANCHOR_SCALE"), System.Globalization.NumberStyles.Float,
                            System.Globalization.CultureInfo.InvariantCulture, out scale) || scale <= 0f)
            scale = 1f;
        m_Transforms = new Transform[count];
        m_X = new float[count];
        m_Y = new float[count];
        m_VX = new float[count];
        m_VY = new float[count];
        for (int i = 0; i < count; ++i)
        {
            m_X[i] = Uniform(0f, MaxX);
            m_Y[i] = Uniform(0f, MaxY);
            m_VX[i] = Uniform(-5f, 5f);
            m_VY[i] = Uniform(-5f, 5f);
            Transform clone = Instantiate(bunny).transform;
            clone.localScale = new Vector3(scale, scale, 1f);
            clone.position = new Vector3(m_X[i], -m_Y[i], 0f);
            m_Transforms[i] = clone;
        }
        DestroyImmediate(bunny);
    }

    void Update()
    {
        for (int i = 0; i < m_Transforms.Length; ++i)
        {
            float x = m_X[i] + m_VX[i];
            float y = m_Y[i] + m_VY[i];
            m_VY[i] += Gravity;
            if (x > MaxX)
            {
                x = MaxX;
                m_VX[i] = -m_VX[i];
            }
            else if (x < 0f)
            {
                x = 0f;
                m_VX[i] = -m_VX[i];
            }
            if (y > MaxY)
            {
                y = MaxY;
                m_VY[i] *= -0.85f;
                if (m_Random.NextDouble() < 0.5)
                    m_VY[i] -= Uniform(0f, 6f);
            }
            else if (y < 0f)
            {
                y = 0f;
                m_VY[i] = 0f;
            }
            m_X[i] = x;
            m_Y[i] = y;
            m_Transforms[i].position = new Vector3(x, -y, 0f);
        }
    }
}
