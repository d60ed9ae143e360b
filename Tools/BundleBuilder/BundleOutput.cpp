/*
 * Fills a folder beside the target, named like it with ".building" added, and moves it into place
 * with a single rename. Begin has to succeed first, as it creates that folder afresh; WriteFile
 * and CopyFile then add files below it, and Commit ends the sequence. Two flags tell the
 * destructor whether a staging folder is left to remove.
 */
#include "Tools/BundleBuilder/BundleOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

BundleOutput::BundleOutput(const std::string& dataFolder) : m_Target(dataFolder)
{
    // The suffix must land on the folder's own name: "out/data/" would otherwise stage in
    // "out/data/.building", inside the target. A lone "/" is kept.
    while (m_Target.size() > 1 && m_Target.back() == '/')
        m_Target.pop_back();
    m_Staging = m_Target + ".building";
}

BundleOutput::~BundleOutput()
{
    if (m_Begun && !m_Committed)
    {
        std::error_code ignored;
        fs::remove_all(m_Staging, ignored);
    }
}

bool BundleOutput::Begin(std::string& error)
{
    std::error_code code;
    const fs::path parent = fs::path(m_Target).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, code);
    // Each step runs only while the code is clear, so the message reports the first failure.
    if (!code)
        fs::remove_all(m_Staging, code);
    if (!code)
        fs::create_directory(m_Staging, code);
    if (code)
    {
        error = m_Staging + ": cannot be created (" + code.message() + ")";
        return false;
    }
    m_Begun = true;
    return true;
}

bool BundleOutput::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error)
{
    const fs::path path = fs::path(m_Staging) / name;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    FILE* file = code ? nullptr : fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Closing flushes buffered bytes, so its result counts too. It stands left of the && so
        // the file is closed even after a short write.
        ok = fclose(file) == 0 && ok;
    }
    if (!ok)
        error = path.string() + ": cannot be written (" + strerror(errno) + ")";
    return ok;
}

bool BundleOutput::CopyFile(const std::string& source, const std::string& name, uint64_t& size, std::string& error)
{
    const fs::path path = fs::path(m_Staging) / name;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (!code)
        fs::copy_file(source, path, fs::copy_options::overwrite_existing, code);
    if (!code)
        size = fs::file_size(path, code);
    if (code)
    {
        error = source + ": cannot be copied into the bundle (" + code.message() + ")";
        return false;
    }
    return true;
}

bool BundleOutput::Commit(std::string& error)
{
    std::error_code code;
    const bool hadTarget = fs::exists(m_Target, code);
    int result = 0;
    // The exchange needs both paths to exist, so a first build takes the plain rename.
    if (hadTarget)
        result = renameat2(AT_FDCWD, m_Staging.c_str(), AT_FDCWD, m_Target.c_str(), RENAME_EXCHANGE);
    else
        result = rename(m_Staging.c_str(), m_Target.c_str());
    if (result != 0)
    {
        error = m_Target + ": cannot be replaced (" + strerror(errno) + ")";
        return false;
    }
    // Set before the clean-up, whose failure does not fail the build: the new folder is already in
    // place.
    m_Committed = true;
    // The staging name now holds the previous folder.
    if (hadTarget)
        fs::remove_all(m_Staging, code);
    return true;
}
