#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"

// The static managed methods that run once after the first scene has loaded, as the build listed
// them: the engine's own first, then the game's. Loaded from "mainData" into game-manager slot 17
// and never changed afterwards. Main thread only.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
public:
    enum
    {
        kClassID = 300
    };

    // A class that owns load-time methods, located by assembly, namespace and name.
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        std::string m_ClassName;
        // Kept for the file only; the run does not read them.
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsZolvaClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        std::string m_MethodName;
        // Kept for the file only; the order lists give the run order.
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    explicit RuntimeInitializeOnLoadManager(MemLabelId label) : GlobalGameManager(label) {}
    ~RuntimeInitializeOnLoadManager() override;

    int GetClassIDVirtual() const override { return kClassID; }
    // No references: the remap pass keeps the base's (empty) visit.
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;

    // Runs the engine's list, then the game's, each over a copy so that the called methods cannot
    // disturb the run. A class that is not loaded is skipped silently; an entry whose indices leave
    // their tables, or whose class has no static parameterless method of the listed name, is skipped
    // with an error; an exception is logged and the next method runs.
    void ExecuteMethods();

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    std::vector<std::string>& GetNamespaceNames() { return m_NamespaceNames; }
    std::vector<ClassInfo>& GetClassInfos() { return m_ClassInfos; }
    std::vector<ClassMethodInfo>& GetClassMethodInfos() { return m_ClassMethodInfos; }
    std::vector<int32_t>& GetZolvaMethodExecutionOrders() { return m_ZolvaMethodExecutionOrders; }
    std::vector<int32_t>& GetMethodExecutionOrders() { return m_MethodExecutionOrders; }

    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void ExecuteMethodList(const std::vector<int32_t>& indices);
    void ExecuteMethod(int32_t methodIndex);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_ZolvaMethodExecutionOrders;
    std::vector<int32_t> m_MethodExecutionOrders;
};

// The manager in game-manager slot 17; null when it was not loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
