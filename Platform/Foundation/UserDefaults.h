#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

// The user-defaults store: typed values (integer, floating point, string) under string keys,
// kept in one file. Synchronize writes a temporary file beside it and renames it over the old
// one, so an interrupted save leaves the previous file whole. A damaged or foreign file is
// reported and read as empty; it is replaced at the next save.
//
// File: the line "ZolvaUserDefaults 1", then one record per entry: a header line
// "<kind> <key bytes> <value bytes>" (kind i, f or s) followed by the key's and the value's
// bytes and a line break. Integers are decimal, floats "%.17g" text, strings raw bytes.
class UserDefaults
{
public:
    using Value = std::variant<int64_t, double, std::string>;

    // The store of this process: "UserDefaults" in the user's data folder ($XDG_DATA_HOME, else
    // ~/.local/share) under the bundle's identifier ("CFBundleIdentifier" of Info.plist, else
    // "zolva-player"). Loaded on first use.
    static UserDefaults& Standard();
    // The folder the standard store lives in (created by the first save).
    static std::string StandardFolder();

    explicit UserDefaults(std::string path) : m_Path(std::move(path)) {}

    // Replaces the entries with the file's; a missing file is an empty store. False, with an
    // error logged, when the file is unreadable or damaged (the store is then empty).
    bool Load();
    // Writes all entries; false, with an error logged, when the file could not be replaced.
    bool Synchronize();

    void SetInteger(const std::string& key, int64_t value) { m_Values[key] = value; }
    void SetFloat(const std::string& key, double value) { m_Values[key] = value; }
    void SetString(const std::string& key, std::string value) { m_Values[key] = std::move(value); }
    const Value* Find(const std::string& key) const;
    size_t Count() const { return m_Values.size(); }
    const std::string& GetPath() const { return m_Path; }

    // Test hook: a save stops after writing the temporary file, as a crash before the rename would.
    void SetFailBeforeRename(bool fail) { m_FailBeforeRename = fail; }

private:
    bool Parse(const std::string& data);

    std::string m_Path;
    std::map<std::string, Value> m_Values;
    bool m_FailBeforeRename = false;
};
