/*
 * Seeds the meta-flag stack with 0, so the current flags can be read before any push.
 */
#include "Runtime/Serialization/PPtrRemapper.h"

PPtrRemapper::PPtrRemapper(uint32_t flags, bool replace) : TransferBase(flags),
                                                           m_Replace(replace)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(0);
}
