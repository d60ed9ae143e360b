#pragma once

#include <cstdint>

// A shader property name interned to a 32-bit index, so that sheets, materials and passes
// compare numbers instead of strings. Index values:
//   -1                      unset ("<noninit>")
//   0 .. 0x3FFFFFFF         user names, in order of first registration
//   0x40000000 | i          the device's built-in vector i
//   0x80000000 | i          the device's built-in matrix i
//   0xC0000000 | i          the device's built-in texture slot i
// Indices never change and names are never removed while the registry is live. The
// registry takes no lock: registrations must not overlap any other registry call.
struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    // Interns the name at once, or queues the request when the registry does not exist yet
    // (static objects); a queued name must stay valid until start-up.
    explicit FastPropertyName(const char* name) { Init(name); }

    void Init(const char* name);
    // Sets the index to the last registered name (in strcmp order) whose
    // ComputePropertyNameHash equals hash, or -1 when none does.
    void InitFromHash(uint32_t hash);
    // Valid for the life of the process; "<noninit>" for -1, for a user index not yet
    // given and for built-in positions outside the device's tables.
    const char* GetName() const;
    // The index of name, registering it when new. Needs the registry to exist.
    static int32_t FindOrInit(const char* name);
    // The index of name without registering it: a registered name's, a built-in's, else -1 (also
    // before the registry exists).
    static int32_t Find(const char* name);
    // The name whose index is already known (a device parameter's name index, a stored ID).
    static FastPropertyName FromIndex(int32_t index)
    {
        FastPropertyName name;
        name.index = index;
        return name;
    }

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (uint32_t(index) & 0xC0000000u) != 0; }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    // Signed order: built-in matrix and texture names sort before user names.
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// zlib's CRC-32 of the name's bytes with the top four bits cleared; the spare bits carry
// other information where a property is named in 28 bits.
uint32_t ComputePropertyNameHash(const char* name);

// Start-up and shut-down of the registry, run by the runtime init callbacks (order 0).
// Start-up resolves every request queued before it, in request order.
void InitializeFastPropertyNames();
void CleanupFastPropertyNames();
