#pragma once

// The child process of the kill tests: NetworkingTests started with kBlockSaverMode and a folder
// saves blocks of kBlockSaverEvents events into it, one after the other, printing "saved N" after
// the Nth, until it is killed.
namespace CloudTest
{
inline constexpr const char kBlockSaverMode[] = "--save-blocks-until-killed";
inline constexpr int kBlockSaverEvents = 2000;

int RunBlockSaver(const char* folder);
}
