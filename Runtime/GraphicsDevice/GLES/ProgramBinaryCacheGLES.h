#pragma once

#include <string>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

// Linked GLSL programs kept as GL program binaries, one file per program: the 4-byte binary
// format followed by the binary. The folder ("ZolvaShaderCache" in the caches folder) is
// private to the user (0700); a file is named by a SHA-256 of every stage text, the renderer
// and the driver version, so a program never loads another's binary; files are written to a
// temporary name and renamed, so a reader never sees half a file. Short, damaged or foreign
// files simply fail to load and are rebuilt.

// Decides whether the cache is used (binaries supported by the driver, a private folder
// available) and prepares the folder. Call with the device's context current.
bool InitProgramBinaryCacheGLES(const ApiGLES& api);
const std::string& GetProgramBinaryCacheFolderGLES();

// The file of a program with these stage texts, inside the cache folder.
std::string ProgramBinaryCachePathGLES(const std::string* stageTexts, int stageCount);

// Loads the binary into `program` (attributes already bound); false when there is no usable
// file or GL refuses it.
bool LoadProgramBinaryGLES(ApiGLES& api, GLuint program, const std::string& path);
// Stores the linked program's binary; failures only mean the next start compiles again.
void StoreProgramBinaryGLES(ApiGLES& api, GLuint program, const std::string& path);
