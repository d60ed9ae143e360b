#pragma once

// A "vector" field whose stream aligns to 4 bytes right after its elements: the stored tree marks
// the field's "Array" node as aligned after (and the field as holding aligned content), which a
// plain vector field followed by Align would put on the field itself. Borrows the array for one
// transfer.
template<class Array>
struct AlignedArrayTransfer
{
    Array& array;

    static const char* GetTypeString() { return "vector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferValue(array);
        transfer.Align();
    }
};

template<class TransferFunction, class Array>
void TransferAlignedArray(TransferFunction& transfer, Array& array, const char* name, uint32_t metaFlags = 0)
{
    // A pass that only measures fields (the fewest bytes of a record) has no field of its own to
    // open: the array counts as the plain array it is.
    if constexpr (!requires { transfer.TransferValue(array); })
        transfer.Transfer(array, name, metaFlags);
    else
    {
        AlignedArrayTransfer<Array> field{array};
        transfer.Transfer(field, name, metaFlags);
    }
}
