namespace ZolvaEngine.UI
{
    // The one way a UI setter stores a value: only a change is stored and reported, so assigning
    // a property its current value does no follow-up work.
    public static class SetPropertyUtility
    {
        // Componentwise ==, so a colour holding NaN never compares equal and is always rewritten.
        public static bool SetColor(ref Color currentValue, Color newValue)
        {
            if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b && currentValue.a == newValue.a)
                return false;
            currentValue = newValue;
            return true;
        }

        // The value type's own Equals(object): NaN equals NaN, -0 equals +0, enumerations compare
        // by number.
        public static bool SetStruct<T>(ref T currentValue, T newValue) where T : struct
        {
            if (currentValue.Equals(newValue))
                return false;
            currentValue = newValue;
            return true;
        }

        // Null is tested on the raw references; then only the stored object's Equals is asked, under
        // which a destroyed engine object equals null and stays in the field.
        public static bool SetClass<T>(ref T currentValue, T newValue) where T : class
        {
            if ((currentValue == null && newValue == null) || (currentValue != null && currentValue.Equals(newValue)))
                return false;
            currentValue = newValue;
            return true;
        }
    }
}
