using System;
using System.Collections.Generic;

namespace ScriptingTests
{
    public class Node
    {
        public Node next;
        public Node[] children;
        public object any;
        public Holder holder;
        public Holder[] holders;
    }

    public class Target : Node
    {
    }

    public struct Holder
    {
        public int number;
        public Node node;
    }

    // Statics the liveness scan starts from.
    public static class Roots
    {
        public static Node root;
        public static Holder holder;
        public static List<Node> list;
        [ThreadStatic]
        public static Node threadRoot;
    }

    public static class Graph
    {
        // Five targets reachable from statics: through a field, an array element, a nested field, a
        // static struct and a list. One more behind a thread-static field the scan cannot see.
        public static void Build()
        {
            var root = new Node();
            root.next = new Target();
            root.children = new Node[] { new Target(), null, new Node() };
            root.children[2].next = new Target();
            root.children[2].next.next = root;
            Roots.root = root;
            Roots.holder.node = new Target();
            Roots.list = new List<Node> { new Target() };
            Roots.threadRoot = new Target();
        }

        // Four targets: behind a field, an object-typed field, an embedded struct and a struct array; a
        // cycle back to the root.
        public static Node MakeTree()
        {
            var root = new Node();
            root.next = new Target();
            root.next.next = root;
            root.any = new Target();
            root.holder.node = new Target();
            root.holders = new Holder[3];
            root.holders[1].node = new Target();
            return root;
        }
    }
}
