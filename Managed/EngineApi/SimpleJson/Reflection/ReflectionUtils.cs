using System;
using System.Collections.Generic;
using System.Reflection;

namespace SimpleJson.Reflection
{
    // The member walks of the JSON strategy, over the runtime's reflection.
    public static class ReflectionUtils
    {
        public delegate object GetDelegate(object source);

        // Public instance properties that can be read, in the type's order, then public instance
        // fields.
        public static IDictionary<string, GetDelegate> CollectGetters(Type type)
        {
            const BindingFlags all = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
            Dictionary<string, GetDelegate> getters = new Dictionary<string, GetDelegate>();
            foreach (PropertyInfo property in type.GetProperties(all))
            {
                MethodInfo getter = property.CanRead ? property.GetGetMethod(true) : null;
                if (getter != null && getter.IsPublic && !getter.IsStatic && property.GetIndexParameters().Length == 0)
                    getters[property.Name] = GetGetMethod(property);
            }
            foreach (FieldInfo field in type.GetFields(all))
            {
                if (field.IsPublic && !field.IsStatic)
                    getters[field.Name] = GetGetMethod(field);
            }
            return getters;
        }

        public static GetDelegate GetGetMethod(PropertyInfo property)
        {
            MethodInfo getter = property.GetGetMethod(true);
            return delegate(object source) { return getter.Invoke(source, null); };
        }

        public static GetDelegate GetGetMethod(FieldInfo field)
        {
            return delegate(object source) { return field.GetValue(source); };
        }
    }
}
