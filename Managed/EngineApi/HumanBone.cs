using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The rotation limits of one humanoid bone.
    [StructLayout(LayoutKind.Sequential)]
    public struct HumanLimit
    {
#pragma warning disable 169, 649
        Vector3 m_Min;
        Vector3 m_Max;
        Vector3 m_Center;
        float m_AxisLength;
        int m_UseDefaultValues;
#pragma warning restore 169, 649
    }

    // Maps a bone of a model's skeleton to a humanoid bone.
    [StructLayout(LayoutKind.Sequential)]
    public struct HumanBone
    {
        string m_BoneName;
        string m_HumanName;
        public HumanLimit limit;

        public string boneName
        {
            get { return m_BoneName; }
            set { m_BoneName = value; }
        }

        public string humanName
        {
            get { return m_HumanName; }
            set { m_HumanName = value; }
        }
    }

    // One bone of a model's skeleton in its rest pose.
    [StructLayout(LayoutKind.Sequential)]
    public struct SkeletonBone
    {
        public string name;
        public Vector3 position;
        public Quaternion rotation;
        public Vector3 scale;
        public int transformModified;
    }
}
