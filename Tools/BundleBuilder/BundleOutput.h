#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a data folder so that readers only ever see the previous folder or the complete new
// one: files go to a staging folder beside the target, which takes the target's place in one
// atomic exchange at Commit. Without Commit (a failed build) the staging folder is removed and
// the target is never touched.
class BundleOutput
{
public:
    explicit BundleOutput(const std::string& dataFolder);
    ~BundleOutput();
    BundleOutput(const BundleOutput&) = delete;
    BundleOutput& operator=(const BundleOutput&) = delete;

    // Creates the target's parent folders and an empty staging folder (removing one a crashed
    // build left behind).
    bool Begin(std::string& error);
    // name is relative to the data folder and may contain one folder level ("Managed/x.dll").
    bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
    bool CopyFile(const std::string& source, const std::string& name, uint64_t& size, std::string& error);
    // Puts the staging folder in the target's place and removes the previous folder.
    bool Commit(std::string& error);

    const std::string& GetStagingFolder() const { return m_Staging; }

private:
    std::string m_Target;
    std::string m_Staging;
    bool m_Begun = false;
    bool m_Committed = false;
};
