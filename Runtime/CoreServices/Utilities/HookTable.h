#pragma once

#include <bitset>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

// Converts to any function pointer type: the function it gives ignores its arguments and
// returns a value-initialised result (nothing, 0, false, null, an empty string); one that returns
// a reference refers to a value-initialised object of its own.
struct NoHook
{
    template<class Result, class... Arguments>
    using Function = Result (*)(Arguments...);

    template<class Result, class... Arguments>
    constexpr operator Function<Result, Arguments...>() const
    {
        return [](Arguments...) -> Result {
            if constexpr (std::is_reference_v<Result>)
            {
                static std::remove_reference_t<Result> empty{};
                return empty;
            }
            else
                return Result();
        };
    }
};

// A table of hooks that a lower library declares and a higher one fills when it registers: a
// struct of function pointers and nothing else. The table is stored by copy; an entry left null
// is filled with a NoHook function, so readers call every entry without checking it. Not locked:
// tables are set while their owners register, before any reader runs.
template<class Table>
class HookTable
{
    using Slot = void (*)();
    static constexpr size_t kEntryCount = sizeof(Table) / sizeof(Slot);

public:
    constexpr HookTable()
        : m_Table(Defaults())
    {
    }

    // Copies table; its null entries do nothing.
    void Set(const Table& table)
    {
        Slot given[kEntryCount];
        Slot defaults[kEntryCount];
        const Table defaultTable = Defaults();
        std::memcpy(given, &table, sizeof(Table));
        std::memcpy(defaults, &defaultTable, sizeof(Table));
        for (size_t i = 0; i < kEntryCount; ++i)
        {
            // A table read back with Get and set again holds the NoHook functions: still empty.
            if (given[i] == nullptr)
                given[i] = defaults[i];
            m_Filled[i] = given[i] != defaults[i];
        }
        std::memcpy(&m_Table, given, sizeof(Table));
    }

    // Every entry does nothing again.
    void Reset() { Set(Table{}); }

    // Never null; every entry is callable.
    const Table& Get() const { return m_Table; }

    // Whether the last table set filled the entry, for the readers whose path without it is not
    // a call that does nothing.
    template<class Entry>
    bool IsSet(Entry Table::*entry) const
    {
        const char* base = reinterpret_cast<const char*>(&m_Table);
        const char* address = reinterpret_cast<const char*>(&(m_Table.*entry));
        return m_Filled[size_t(address - base) / sizeof(Slot)];
    }
    // Whether the last table set filled every entry, or none.
    bool IsComplete() const { return m_Filled.all(); }
    bool IsEmpty() const { return m_Filled.none(); }

private:
    template<size_t... Index>
    static constexpr Table MakeDefaults(std::index_sequence<Index...>)
    {
        return Table{((void)Index, NoHook())...};
    }
    // Compiles only when every entry is a function pointer: the entries are copied as slots.
    static constexpr Table Defaults() { return MakeDefaults(std::make_index_sequence<kEntryCount>()); }
    static_assert(sizeof(Table) == kEntryCount * sizeof(Slot), "a hook table holds function pointers only");

    Table m_Table;
    std::bitset<kEntryCount> m_Filled;
};

// A copy of table with one entry replaced, for the registrants that fill a few entries of a table
// others fill too: SetXHooks(WithHook(GetXHooks(), &XHooks::entry, function)).
template<class Table, class Entry>
Table WithHook(const Table& table, Entry Table::*entry, std::type_identity_t<Entry> function)
{
    Table copy = table;
    copy.*entry = function;
    return copy;
}
