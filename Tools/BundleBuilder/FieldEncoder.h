#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialization/TypeTree.h"
#include "Tools/BundleBuilder/BundleSource.h"

// Turns the fields a source names into a stored object the engine's checked read takes: a type
// tree holding just those fields (copied from the class's own tree, so names, types, versions and
// flags are the engine's) and their bytes laid out as that tree says. Fields the source leaves
// out are absent from the tree, so the checked read keeps the class's defaults for them.
//
// References are stored as file ID 0 and the target's instance ID as path ID; the reader that
// takes these bytes must map them back the same way.
class FieldEncoder
{
public:
    // Finds the instance ID a reference names; targetClass is the class in the field's
    // "PPtr<...>" type. False with a message when the name does not resolve.
    using ReferenceResolver =
        std::function<bool(const SourceValue& reference, const std::string& targetClass, int32_t& instanceID, std::string& message)>;

    explicit FieldEncoder(ReferenceResolver resolver) : m_Resolver(std::move(resolver)) {}

    // classTree is the class's full tree (root "Base"). False with the message and the line of
    // the offending value. owner names the fields' owner in messages ("the class X" when empty).
    bool EncodeObject(const TypeTree& classTree, const std::vector<SourceField>& fields, TypeTree& storedTree,
                      std::vector<uint8_t>& bytes, std::string& message, int& line, const std::string& owner = std::string());

private:
    bool EncodeNode(const TypeTreeIterator& node, const SourceValue& value, TypeTree* tree, const TypeTreeIterator& parent,
                    bool wholeStructures);
    bool EncodeArray(const TypeTreeIterator& arrayNode, const SourceValue& value);
    bool EncodeScalar(const TypeTreeIterator& node, const SourceValue& value);
    bool EncodeReference(const TypeTreeIterator& node, const SourceValue& value);
    void AlignIfFlagged(const TypeTreeIterator& node);
    bool Fail(int line, const std::string& message);

    ReferenceResolver m_Resolver;
    std::vector<uint8_t>* m_Bytes = nullptr;
    std::string m_Message;
    int m_Line = 0;
};

// Copies node and its whole subtree under parent of tree; returns the copy.
TypeTreeIterator CopyTypeTreeSubtree(const TypeTreeIterator& node, TypeTree& tree, const TypeTreeIterator& parent);
