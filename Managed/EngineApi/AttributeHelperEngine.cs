using System;
using System.Collections.Generic;

namespace ZolvaEngine
{
    // Answers the engine's questions about a script class's attributes when a component is added.
    // The walk starts at the class and stops before MonoBehaviour; each class's own attributes count,
    // not inherited ones.
    internal static class AttributeHelperEngine
    {
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Stack<Type> walk = new Stack<Type>();
            while (type != null && type != typeof(MonoBehaviour))
            {
                walk.Push(type);
                type = type.BaseType;
            }
            while (walk.Count > 0)
            {
                Type current = walk.Pop();
                if (current.GetCustomAttributes(typeof(DisallowMultipleComponent), false).Length != 0)
                    return current;
            }
            return null;
        }

        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequireComponent), false);
                Type baseType = klass.BaseType;
                foreach (object declared in attributes)
                {
                    RequireComponent attribute = (RequireComponent)declared;
                    if (required == null && attributes.Length == 1 && baseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null)
                        required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        required.Add(attribute.m_Type2);
                }
                klass = baseType;
            }
            return required != null ? required.ToArray() : null;
        }

        static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
