#pragma once

#include <vector>

// Which component classes require, exclude or may repeat which others. The tables are created
// by a start-up entry, filled on the first query (once every class is registered) and never
// change afterwards. Main thread only; no lock.
class ComponentRequirements
{
public:
    using ClassList = std::vector<int>;

    // Sorted class IDs; a class without an entry gets an empty one.
    static const ClassList& GetRequired(int classID);
    static const ClassList& GetConflicting(int classID);
    // Exact class IDs only: subclasses of an allowed class are not allowed by it.
    static bool AllowsMultiple(int classID);

    // Insert into the list of the class and of every registered class deriving from it.
    static void AddRequirement(int classID, int requiredClassID);
    // The same for conflicts; -1 on either side is ignored.
    static void AddConflict(int classID, int otherClassID);
};
