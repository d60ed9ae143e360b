using System.Runtime.CompilerServices;

// The GUI tests drive the layout engine's entries and groups directly.
[assembly: InternalsVisibleTo("GUIBindingsTests")]
