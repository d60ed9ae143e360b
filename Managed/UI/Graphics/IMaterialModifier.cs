namespace ZolvaEngine.UI
{
    // A component beside a graphic that replaces the material the graphic renders with; modifiers
    // run in component order, each on the previous one's result.
    public interface IMaterialModifier
    {
        Material GetModifiedMaterial(Material baseMaterial);
    }
}
