using System.Globalization;
using ZolvaEngine;

static class Report
{
    public static string Number(float value)
    {
        return value.ToString("0.00", CultureInfo.InvariantCulture);
    }

    public static string Point(Vector3 value)
    {
        return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ")";
    }

    public static string Point(Vector2 value)
    {
        return "(" + Number(value.x) + ", " + Number(value.y) + ")";
    }
}

// Drives the crate's 3D body and collider: its gravity and kinematic switches, a velocity, the
// moves of a kinematic body, the collider's bounds and ray, and a sphere cast beside it.
public class BodyCalls : MonoBehaviour
{
    Rigidbody m_Body;
    Vector3 m_Start;
    int m_Frames;

    void Start()
    {
        m_Body = GetComponent<Rigidbody>();
        Debug.Log("Crate: useGravity " + m_Body.useGravity + ", isKinematic " + m_Body.isKinematic);
        m_Body.useGravity = false;
        m_Body.freezeRotation = true;
        Debug.Log("Crate: useGravity now " + m_Body.useGravity);
        m_Body.velocity = new Vector3(2, 0, 0);
        m_Start = m_Body.position;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 6)
        {
            Vector3 position = m_Body.position;
            Debug.Log("Crate: moved along +x " + (position.x > m_Start.x + 0.05f) + ", kept its height " +
                      (Mathf.Abs(position.y - m_Start.y) < 1e-4f) + ", kept its turn " + (transform.rotation == Quaternion.identity));
            m_Body.isKinematic = true;
            Debug.Log("Crate: isKinematic now " + m_Body.isKinematic);
            m_Body.MovePosition(new Vector3(1, 2, 3));
            m_Body.MoveRotation(Quaternion.Euler(0, 90, 0));
        }
        else if (m_Frames == 10)
        {
            Debug.Log("Crate: at " + Report.Point(m_Body.position) + " turned " + Report.Number(transform.eulerAngles.y));
            Collider collider = GetComponent<Collider>();
            Bounds bounds = collider.bounds;
            Debug.Log("Crate: bounds centre " + Report.Point(bounds.center) + " size " + Report.Point(bounds.size));
            Ray down = new Ray(new Vector3(1, 10, 3), Vector3.down);
            RaycastHit hit;
            if (collider.Raycast(down, out hit, 100))
                Debug.Log("Crate: its ray hits " + hit.collider.name + " at " + Report.Number(hit.distance) + ", point " +
                          Report.Point(hit.point) + ", normal " + Report.Point(hit.normal));
            Debug.Log("Crate: its ray within 5 hits " + collider.Raycast(down, out hit, 5));
            if (Physics.SphereCast(new Ray(new Vector3(5, 10, 0), Vector3.down), 0.5f, out hit))
                Debug.Log("Crate: sphere cast hits " + hit.collider.name + " at " + Report.Number(hit.distance));
        }
    }
}

// Drives the cart's 2D body: rays onto its hull and the post, the bodies their colliders are
// attached to, then the cart made dynamic, stopped, pushed up by an impulse and sent sideways.
public class Body2DCalls : MonoBehaviour
{
    static readonly Vector2 Down = new Vector2(0, -1);
    Rigidbody2D m_Body;
    int m_Frames;
    float m_Height;
    float m_Across;

    void Start()
    {
        m_Body = GetComponent<Rigidbody2D>();
    }

    static string Describe(RaycastHit2D hit)
    {
        if (hit.collider == null)
            return "nothing";
        string body = hit.rigidbody != null ? hit.rigidbody.name : "no body";
        return hit.collider.name + " (" + body + ", transform " + hit.transform.name + ") at " + Report.Point(hit.point) +
               ", normal " + Report.Point(hit.normal) + ", fraction " + Report.Number(hit.fraction);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 2)
        {
            Debug.Log("Cart: ray onto the hull hits " + Describe(Physics2D.Raycast(new Vector2(-10, 5), Down, 10)));
            Debug.Log("Cart: ray onto the post hits " + Describe(Physics2D.Raycast(new Vector2(-14, 5), Down, 10)));
            RaycastHit2D reversed = Physics2D.Raycast(new Vector2(-10, 5), Down, 10, Physics2D.DefaultRaycastLayers, 5, -5);
            Debug.Log("Cart: ray with a reversed depth range hits " + Describe(reversed));
            Debug.Log("Cart: ray past both hits " + Describe(Physics2D.Raycast(new Vector2(-12, 5), Down, 10)));
            RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2(-16, 0), new Vector2(1, 0), 10);
            string all = "";
            foreach (RaycastHit2D hit in hits)
                all += (all.Length > 0 ? ", " : "") + hit.collider.name + " " + Report.Number(hit.fraction);
            Debug.Log("Cart: all along the row: " + all);
            Collider2D hull = transform.GetChild(0).GetComponent<Collider2D>();
            Collider2D post = GameObject.Find("Post").GetComponent<Collider2D>();
            Debug.Log("Cart: the hull is attached to " + (hull.attachedRigidbody != null ? hull.attachedRigidbody.name : "nothing") +
                      ", the post to " + (post.attachedRigidbody != null ? post.attachedRigidbody.name : "nothing"));

            m_Height = transform.position.y;
            m_Body.isKinematic = false;
            m_Body.velocity = Vector2.zero;
            m_Body.AddForce(new Vector2(0, 4), ForceMode2D.Impulse);
        }
        else if (m_Frames == 6)
        {
            Debug.Log("Cart: rose after the impulse " + (transform.position.y > m_Height + 0.05f));
            m_Across = transform.position.x;
            m_Body.velocity = new Vector2(3, 0);
        }
        else if (m_Frames == 10)
        {
            Debug.Log("Cart: moved along +x " + (transform.position.x > m_Across + 0.05f));
        }
    }
}
