#pragma once

#include <string>

#include "Runtime/Mono/TextAsset.h"

// A shader program text: a text asset the shader system registers; its file form is a text
// asset's.
class CGProgram : public TextAsset
{
public:
    enum
    {
        kClassID = 109
    };

    explicit CGProgram(MemLabelId label) : TextAsset(label) {}
    ~CGProgram() override;
    int GetClassIDVirtual() const override { return kClassID; }
    // Nothing sets it: always empty.
    const std::string& GetScriptClassName() const override { return m_ClassName; }

    static const char* GetTypeString() { return "CGProgram"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::string m_ProgramName;
    std::string m_ClassName;
};
