using ZolvaEngine;

namespace BindingsTests
{
    // Loops over the calls scripts make every frame, for the bindings benchmarks.
    public static class BenchmarkCalls
    {
        public static int GetTransforms(GameObject gameObject, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)gameObject.GetComponent<Transform>() != null)
                    ++found;
            }
            return found;
        }

        public static float MovePositions(GameObject gameObject, int count)
        {
            Transform transform = gameObject.transform;
            for (int i = 0; i < count; ++i)
            {
                Vector3 position = transform.position;
                position.x += 1f;
                transform.position = position;
            }
            return transform.position.x;
        }

        public static float ReadTimes(GameObject gameObject, int count)
        {
            float total = 0f;
            for (int i = 0; i < count; ++i)
                total += Time.deltaTime;
            return total;
        }
    }
}
