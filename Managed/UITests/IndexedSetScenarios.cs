using System;
using System.Collections;
using System.Collections.Generic;
using ZolvaEngine.UI.Collections;

namespace UITests
{
    public static class IndexedSetScenarios
    {
        // "a,b,c" in index order, then "ok" when every element's index is its position, or the first
        // element whose index disagrees.
        static string Describe(IndexedSet<string> set)
        {
            var items = new string[set.Count];
            set.CopyTo(items, 0);
            string check = "ok";
            for (int i = 0; i < set.Count; i++)
            {
                if (set.IndexOf(set[i]) != i || !set.Contains(set[i]))
                {
                    check = "bad index of " + set[i];
                    break;
                }
            }
            return string.Join(",", items) + " " + check;
        }

        static IndexedSet<string> Make(params string[] items)
        {
            var set = new IndexedSet<string>();
            foreach (string item in items)
                set.Add(item);
            return set;
        }

        public static string AddIgnoresDuplicates()
        {
            IndexedSet<string> set = Make("a", "b", "a");
            return Describe(set) + " count=" + set.Count;
        }

        public static string RemoveFirstOfThree()
        {
            IndexedSet<string> set = Make("a", "b", "c");
            bool removed = set.Remove("a");
            bool again = set.Remove("a");
            return Describe(set) + " removed=" + removed + " again=" + again + " indexOfA=" + set.IndexOf("a");
        }

        public static string RemoveLast()
        {
            IndexedSet<string> set = Make("a", "b", "c");
            set.RemoveAt(2);
            return Describe(set);
        }

        public static string ReplaceByIndex()
        {
            IndexedSet<string> set = Make("a", "b", "c");
            set[1] = "x";
            return Describe(set) + " containsB=" + set.Contains("b");
        }

        public static string RemoveAllFirstAndLast()
        {
            IndexedSet<string> set = Make("m1", "b", "c", "d", "m2");
            set.RemoveAll(s => s.StartsWith("m"));
            return Describe(set);
        }

        public static string SortKeepsTheMap()
        {
            IndexedSet<string> set = Make("d", "b", "a", "c");
            set.Sort(string.CompareOrdinal);
            return Describe(set);
        }

        public static string ClearEmptiesBoth()
        {
            IndexedSet<string> set = Make("a", "b");
            set.Clear();
            return "count=" + set.Count + " containsA=" + set.Contains("a") + " indexOfA=" + set.IndexOf("a") + " readOnly=" + set.IsReadOnly;
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        // Insertion and both forms of enumeration raise; the set is left as it was.
        public static string UnsupportedOperations()
        {
            IndexedSet<string> set = Make("a", "b");
            string insert = Raised(() => set.Insert(0, "x"));
            string typed = Raised(() => ((IEnumerable<string>)set).GetEnumerator());
            string untyped = Raised(() => ((IEnumerable)set).GetEnumerator());
            return "insert=" + insert + " typed=" + typed + " untyped=" + untyped + " | " + Describe(set);
        }
    }
}
