#pragma once

#include <cstdint>

// Common header of every pass: the flag word, fixed when the pass is created, and a user-data
// pointer that a class transfer may set for the transfers of its nested data.
class TransferBase
{
public:
    explicit TransferBase(uint32_t flags) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    // Stream passes assume the current layout.
    void SetVersion(int) {}
    // Only the checked reader meets stored data of an older layout.
    bool IsOldVersion(int) const { return false; }

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
};
