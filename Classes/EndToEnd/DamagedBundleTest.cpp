// Runs the player on seeded damaged copies of a built bundle and checks that each run ends
// cleanly: exit 0 with its scripts able to run and every scene it loads loaded, or with a line
// naming the damaged file (a scene loaded later reports it and the game goes on), or exit 1 with
// such a line; never a signal, never the time bound, never a sanitizer's report, never a run that
// stays on a scene because the next did not load, and never a file left in the working directory.
//
//   DamagedBundleTest PLAYER DATA_DIR SCRATCH_DIR [--copies N] [--jobs J] [--seconds S] [--shard K/N]
//
// The first copies each lack one file of the data folder (every managed assembly and every data
// file in turn) or have a script class renamed; the rest take one seeded change each: bytes
// flipped in a serialized file's header, metadata or object data (the built-in resource file
// included), a field set to 0, -1, a huge value or NaN, the path IDs of two references swapped,
// or the class IDs of two component entries swapped. Fields and references are found by walking
// each object's stored type tree. A failing copy is kept in SCRATCH_DIR with its log (and the core
// of a crash, where the system writes cores into the working directory).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace fs = std::filesystem;

namespace
{
const uint32_t kAlignAfterMetaFlag = 0x4000;

// A stored value of an object, as an offset into its file.
struct Field
{
    size_t offset;
    int32_t size;
    bool isFloat;
};

// What one serialized file offers to damage.
struct SerializedTarget
{
    std::string name;
    size_t metadataEnd = 0;
    size_t size = 0;
    bool bigEndian = false;
    std::vector<Field> fields;
    std::vector<size_t> referencePathIDs;
    std::vector<size_t> componentClassIDs;
    std::vector<std::pair<size_t, size_t>> scriptClassNames;
};

struct Damage
{
    std::string description;
    std::string file;
    std::vector<std::string> removed;
    // Byte changes: offset and new bytes.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> writes;
};

int Silence(int, const char*, va_list)
{
    return 0;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

int32_t ReadInt32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(bytes[at + size_t(i)]) << (bigEndian ? 8 * (3 - i) : 8 * i);
    return int32_t(value);
}

std::vector<uint8_t> EncodeInt(uint64_t value, int32_t size, bool bigEndian)
{
    std::vector<uint8_t> out(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        out[size_t(i)] = uint8_t(value >> (8 * (bigEndian ? size - 1 - i : i)));
    return out;
}

std::vector<uint8_t> EncodeFloat(float value, bool bigEndian)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return EncodeInt(bits, 4, bigEndian);
}

bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && strncmp(text, prefix, strlen(prefix)) == 0;
}

// Walks the stored fields of one object along its type tree, recording where its values and
// references lie. False when the bytes do not follow the tree (the object is then left out).
class ObjectWalker
{
public:
    ObjectWalker(const std::vector<uint8_t>& bytes, size_t start, size_t end, bool bigEndian, SerializedTarget& target)
        : m_Bytes(bytes),
          m_Start(start),
          m_End(end),
          m_BigEndian(bigEndian),
          m_Target(target),
          m_At(start)
    {
    }

    bool Walk(const TypeTreeIterator& node, const char* parentType, int depth)
    {
        const TypeTreeNode* record = node.GetNode();
        if (record == nullptr || depth > 40)
            return false;
        const char* type = node.GetTypeName();
        const char* name = node.GetName();
        TypeTreeIterator child = node.FirstChild();
        if (record->m_IsArray)
        {
            if (child.IsNull() || m_At + 4 > m_End)
                return false;
            const int32_t count = ReadInt32(m_Bytes, m_At, m_BigEndian);
            m_At += 4;
            const TypeTreeIterator element = child.NextSibling();
            if (count < 0 || size_t(count) > m_End - m_At || element.IsNull())
                return false;
            const bool isString = parentType != nullptr && strcmp(parentType, "string") == 0;
            if (isString && m_InClassName)
                m_Target.scriptClassNames.emplace_back(m_At, size_t(count));
            for (int32_t i = 0; i < count; ++i)
            {
                if (!Walk(element, type, depth + 1))
                    return false;
            }
        }
        else if (child.IsNull())
        {
            if (record->m_ByteSize <= 0 || m_At + size_t(record->m_ByteSize) > m_End)
                return false;
            const bool isFloat = type != nullptr && strcmp(type, "float") == 0;
            if (record->m_ByteSize == 4 && !m_InString)
            {
                m_Target.fields.push_back({m_At, 4, isFloat});
                if (parentType != nullptr && strcmp(parentType, "pair") == 0 && name != nullptr && strcmp(name, "first") == 0)
                    m_Target.componentClassIDs.push_back(m_At);
            }
            if (name != nullptr && strcmp(name, "m_PathID") == 0 && StartsWith(parentType, "PPtr<"))
                m_Target.referencePathIDs.push_back(m_At);
            m_At += size_t(record->m_ByteSize);
        }
        else
        {
            const bool wasString = m_InString, wasClassName = m_InClassName;
            m_InString = type != nullptr && strcmp(type, "string") == 0;
            m_InClassName = m_InString && name != nullptr && strcmp(name, "m_ClassName") == 0;
            for (; !child.IsNull(); child = child.NextSibling())
            {
                if (!Walk(child, type, depth + 1))
                    return false;
            }
            m_InString = wasString;
            m_InClassName = wasClassName;
        }
        if (record->m_MetaFlag & kAlignAfterMetaFlag)
            m_At = m_Start + ((m_At - m_Start + 3) & ~size_t(3));
        return m_At <= m_End;
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_Start, m_End;
    bool m_BigEndian;
    SerializedTarget& m_Target;
    size_t m_At;
    bool m_InString = false;
    bool m_InClassName = false;
};

// Opens a file as a serialized file through the engine's reader; false when it is none.
bool ReadTarget(const fs::path& path, const std::string& name, SerializedTarget& target)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < kSerializedFileHeaderSize)
        return false;
    std::vector<uint8_t> padded = bytes;
    uint8_t* block = padded.data();
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(&block, bytes.size(), padded.size());
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const bool opened = file->InitializeRead(cacher, images, 0) == 0;
    if (opened)
    {
        target.name = name;
        target.size = bytes.size();
        target.metadataEnd = std::min<size_t>(bytes.size(), kSerializedFileHeaderSize + BigEndian32(bytes, 0));
        target.bigEndian = file->GetByteOrder() != 0;
        for (const auto& entry : file->GetObjects())
        {
            const TypeTree* tree = file->FindTypeTreeOfObject(entry.first);
            const size_t start = entry.second.byteStart, end = start + entry.second.byteSize;
            if (tree == nullptr || end > bytes.size())
                continue;
            SerializedTarget found;
            ObjectWalker walker(bytes, start, end, target.bigEndian, found);
            if (!walker.Walk(tree->Root(), nullptr, 0))
                continue;
            target.fields.insert(target.fields.end(), found.fields.begin(), found.fields.end());
            target.referencePathIDs.insert(target.referencePathIDs.end(), found.referencePathIDs.begin(), found.referencePathIDs.end());
            target.componentClassIDs.insert(target.componentClassIDs.end(), found.componentClassIDs.begin(), found.componentClassIDs.end());
            target.scriptClassNames.insert(target.scriptClassNames.end(), found.scriptClassNames.begin(), found.scriptClassNames.end());
        }
    }
    file->Release();
    return opened;
}

template<class T>
const T& Pick(std::mt19937& random, const std::vector<T>& from)
{
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
}

void FlipBytes(std::mt19937& random, Damage& damage, const std::vector<uint8_t>& bytes, size_t begin, size_t end)
{
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < count; ++i)
    {
        const size_t at = std::uniform_int_distribution<size_t>(begin, end - 1)(random);
        const uint8_t mask = uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(random));
        damage.writes.push_back({at, {uint8_t(bytes[at] ^ mask)}});
    }
}

// One seeded change of a serialized file; false when the file offers nothing for that kind.
bool MakeSeededDamage(std::mt19937& random, const SerializedTarget& target, const std::vector<uint8_t>& bytes, Damage& damage)
{
    damage.file = target.name;
    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
    switch (kind)
    {
        case 0:
            damage.description = "bytes flipped in the header";
            FlipBytes(random, damage, bytes, 0, kSerializedFileHeaderSize);
            return true;
        case 1:
            damage.description = "bytes flipped in the metadata";
            if (target.metadataEnd <= kSerializedFileHeaderSize)
                return false;
            FlipBytes(random, damage, bytes, kSerializedFileHeaderSize, target.metadataEnd);
            return true;
        case 2:
            damage.description = "bytes flipped in the object data";
            if (target.size <= target.metadataEnd)
                return false;
            FlipBytes(random, damage, bytes, target.metadataEnd, target.size);
            return true;
        case 3:
        {
            if (target.fields.empty())
                return false;
            const Field& field = Pick(random, target.fields);
            const int value = std::uniform_int_distribution<int>(0, 3)(random);
            const char* names[] = {"0", "-1", "huge", "NaN"};
            damage.description = std::string("a field set to ") + names[value] + " at offset " + std::to_string(field.offset);
            std::vector<uint8_t> encoded;
            if (field.isFloat)
            {
                const float values[] = {0.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
                encoded = EncodeFloat(values[value], target.bigEndian);
            }
            else
            {
                const uint64_t values[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
                encoded = EncodeInt(values[value], 4, target.bigEndian);
            }
            damage.writes.push_back({field.offset, encoded});
            return true;
        }
        case 4:
        case 5:
        {
            const std::vector<size_t>& positions = kind == 4 ? target.referencePathIDs : target.componentClassIDs;
            const size_t size = kind == 4 ? 8 : 4;
            if (positions.size() < 2)
                return false;
            const size_t a = Pick(random, positions), b = Pick(random, positions);
            if (a == b)
                return false;
            damage.description = kind == 4 ? "the path IDs of two references swapped" : "the class IDs of two component entries swapped";
            damage.writes.push_back({a, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(b), bytes.begin() + std::ptrdiff_t(b + size))});
            damage.writes.push_back({b, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(a), bytes.begin() + std::ptrdiff_t(a + size))});
            return true;
        }
        default:
            return false;
    }
}

struct Run
{
    int index = 0;
    Damage damage;
    fs::path folder;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    bool timedOut = false;
};

pid_t StartPlayer(const std::string& player, const Run& run)
{
    const fs::path cwd = run.folder / "cwd";
    const fs::path log = run.folder / "log.txt";
    const std::string data = (run.folder / "Data").string();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: its own process group (so that a time-out ends its helpers too), the empty working
    // directory, user folders inside the run folder, output into the log, and core dumps allowed up to
    // the hard limit, so that a crash leaves its core in the kept folder.
    setpgid(0, 0);
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0)
    {
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
    }
    if (chdir(cwd.c_str()) != 0)
        _exit(120);
    const std::string home = (run.folder / "home").string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        _exit(121);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    execl(player.c_str(), player.c_str(), "--data", data.c_str(), "--headless", "--frames", "3", static_cast<char*>(nullptr));
    _exit(122);
}

// The lines of a behaviour whose script class is missing and of an assembly that did not load.
const char* const kScriptMissing = "The referenced script on this Behaviour is missing!";
const char* const kAssemblyMissing = "Failed to load managed assembly";
// The lines of a scene load that did not take, after which the player stays on the scene before.
const char* const kSceneNotLoaded[] = {"the current scene is kept", "the scene is not loaded",
                                       "couldn't be loaded because it has not been added to the build settings",
                                       "is in the build, but its file"};

// Empty when the run ended as it should.
std::string Judge(const Run& run, int status)
{
    if (run.timedOut)
        return "did not end within the time bound";
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run.folder / "cwd", error))
        return "left " + entry.path().filename().string() + " in the working directory";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run.folder / "Data", error))
    {
        if (entry.path().filename().string().rfind("mono_crash", 0) == 0)
            return "left a crash report " + entry.path().string();
    }
    const int code = WEXITSTATUS(status);
    if (code != 0 && code != 1)
        return "exited with " + std::to_string(code);
    std::ifstream in(run.folder / "log.txt");
    std::string line, scriptless, notLoaded;
    bool named = false;
    while (std::getline(in, line))
    {
        // A sanitized player's report fails the run whatever else it printed: it exits 1 after
        // the report, often with a line naming the damaged file before it.
        if (line.find("Sanitizer:") != std::string::npos || line.find("runtime error:") != std::string::npos)
            return "reported by a sanitizer: " + line;
        if (scriptless.empty() && (line.find(kScriptMissing) != std::string::npos || line.find(kAssemblyMissing) != std::string::npos))
            scriptless = line;
        for (const char* text : kSceneNotLoaded)
        {
            if (notLoaded.empty() && line.find(text) != std::string::npos)
                notLoaded = line;
        }
        named = named || line.find(run.damage.file) != std::string::npos;
    }
    // Ending well after a scene did not load means the run sat on the scene before it (a game on
    // its loading screen): the failure went unreported.
    if (code == 0 && !notLoaded.empty())
        return "exited with 0 although a scene did not load (" + notLoaded + "), so it stayed on the one before";
    if (named)
        return std::string();
    if (code == 1)
        return "exited with 1 without a line naming " + run.damage.file;
    // A run that goes on although scripts could not run looks fine while its game never loaded,
    // unless a scene loaded later reported the damaged file and the game went on without it.
    if (!scriptless.empty())
        return "exited with 0 although its scripts could not run (" + scriptless + "), without a line naming " + run.damage.file;
    return std::string();
}

bool PrepareRun(const fs::path& data, Run& run)
{
    std::error_code error;
    fs::remove_all(run.folder, error);
    fs::create_directories(run.folder / "cwd");
    fs::copy(data, run.folder / "Data", fs::copy_options::recursive, error);
    if (error)
        return false;
    for (const std::string& removed : run.damage.removed)
        fs::remove(run.folder / "Data" / removed, error);
    if (run.damage.writes.empty())
        return true;
    const fs::path target = run.folder / "Data" / run.damage.file;
    std::vector<uint8_t> bytes = ReadBytes(target);
    for (const auto& write : run.damage.writes)
        std::copy(write.second.begin(), write.second.end(), bytes.begin() + std::ptrdiff_t(write.first));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int Usage()
{
    fprintf(stderr, "Usage: DamagedBundleTest PLAYER DATA_DIR SCRATCH_DIR [--copies N] [--jobs J] [--seconds S] [--shard K/N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string player = argv[1];
    const fs::path data = argv[2];
    const fs::path scratch = argv[3];
    int copies = 200, jobs = 2, seconds = 60;
    int shard = 0, shards = 1;
    for (int i = 4; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--copies") == 0)
            copies = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--jobs") == 0)
            jobs = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--shard") == 0)
        {
            if (sscanf(argv[i + 1], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards)
                return Usage();
        }
        else
            return Usage();
    }

    SetConsoleHook(&Silence);
    RuntimeInitCallbacks::ExecuteInitializations();

    // The bundle's files: each missing in turn, and the serialized ones as targets of changes.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data))
    {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), data).string());
    }
    std::sort(files.begin(), files.end());
    std::vector<SerializedTarget> targets;
    std::vector<std::vector<uint8_t>> targetBytes;
    for (const std::string& name : files)
    {
        SerializedTarget target;
        if (ReadTarget(data / name, name, target))
        {
            targets.push_back(target);
            targetBytes.push_back(ReadBytes(data / name));
        }
    }
    if (targets.empty())
    {
        fprintf(stderr, "DamagedBundleTest: no serialized file in %s\n", data.c_str());
        return 1;
    }

    std::vector<Damage> damages;
    for (const std::string& name : files)
        damages.push_back({"the file is missing", fs::path(name).filename().string(), {name}, {}});
    for (size_t t = 0; t < targets.size(); ++t)
    {
        // Every stored script class name renamed: the behaviours lose their classes.
        if (targets[t].scriptClassNames.empty())
            continue;
        Damage renamed{"every script class renamed", targets[t].name, {}, {}};
        for (const auto& name : targets[t].scriptClassNames)
        {
            if (name.second > 0)
                renamed.writes.push_back({name.first, {uint8_t('Q')}});
        }
        damages.push_back(renamed);
    }
    std::mt19937 random(20261217u);
    // The serialized files take turns, so every one of them (each scene, each shared file, the
    // built-in resources) gets its share of the changes.
    for (size_t turn = 0; int(damages.size()) < copies; ++turn)
    {
        const size_t t = turn % targets.size();
        Damage damage;
        while (!MakeSeededDamage(random, targets[t], targetBytes[t], damage))
            damage = Damage();
        damages.push_back(damage);
    }

    // A shard runs every N-th copy of the same seeded list, so shards together cover it exactly once.
    std::vector<int> order;
    for (int index = shard; index < int(damages.size()); index += shards)
        order.push_back(index);

    std::vector<Run> running;
    size_t next = 0;
    int failures = 0, exits[2] = {0, 0};
    while (next < order.size() || !running.empty())
    {
        while (next < order.size() && int(running.size()) < jobs)
        {
            Run run;
            run.index = order[next++];
            run.damage = damages[size_t(run.index)];
            run.folder = scratch / ("copy" + std::to_string(run.index));
            if (!PrepareRun(data, run))
            {
                fprintf(stderr, "copy %d: could not be prepared in %s\n", run.index, run.folder.c_str());
                ++failures;
                continue;
            }
            run.started = std::chrono::steady_clock::now();
            run.pid = StartPlayer(player, run);
            running.push_back(run);
        }
        for (size_t i = 0; i < running.size();)
        {
            Run& run = running[i];
            int status = 0;
            const pid_t done = waitpid(run.pid, &status, WNOHANG);
            if (done == 0)
            {
                if (std::chrono::steady_clock::now() - run.started > std::chrono::seconds(seconds) && !run.timedOut)
                {
                    run.timedOut = true;
                    kill(-run.pid, SIGKILL);
                }
                ++i;
                continue;
            }
            const std::string verdict = Judge(run, status);
            if (verdict.empty())
            {
                ++exits[WEXITSTATUS(status) == 0 ? 0 : 1];
                std::error_code error;
                fs::remove_all(run.folder, error);
            }
            else
            {
                ++failures;
                fprintf(stderr, "copy %d (%s: %s): %s; kept in %s\n", run.index, run.damage.file.c_str(),
                        run.damage.description.c_str(), verdict.c_str(), run.folder.c_str());
            }
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    printf("%d damaged copies: %d runs exited 0, %d exited 1 naming the damaged file, %d did not end cleanly\n",
           int(order.size()), exits[0], exits[1], failures);
    return failures == 0 ? 0 : 1;
}
