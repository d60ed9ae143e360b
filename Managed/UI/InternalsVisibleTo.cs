using System.Runtime.CompilerServices;

// The UI scenarios compare the library's internal helpers with the public queries they stand for.
[assembly: InternalsVisibleTo("UITests")]
