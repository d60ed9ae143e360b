/*
 * Turns a result code into a fixed English text by using its number as an index into a table. The
 * table is positional: the text at place n belongs to the code whose value is n, so the strings
 * must stay in the order of the result codes, and the trailing numbers let a reader check this.
 * ErrorText tests the range before it reads the table and has one general text for anything
 * outside. Table and texts are constants, so a lookup needs no lock and allocates nothing.
 */
#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
namespace
{
// One text per result code, by number.
const char* const kErrorTexts[kResultCount] = {
    "No errors.", // 0
    "Operation not allowed while the hardware is in use.", // 1
    "The channel group is locked by another owner.", // 2
    "A DSP connection would form a cycle.", // 3
    "The requested channel layout is not available.", // 4
    "The recording device is busy.", // 5
    "No recording device is available.", // 6
    "The recording device failed.", // 7
    "The sound is still referenced by a playing channel.", // 8
    "The sample cannot be played on this kind of voice.", // 9
    "No free channel is left to play the sound.", // 10
    "The decoder found damaged data.", // 11
    "The DSP unit is already connected.", // 12
    "The DSP unit could not be created.", // 13
    "The DSP unit type was not found.", // 14
    "The DSP unit is not connected to the output.", // 15
    "The DSP unit is running and cannot be changed now.", // 16
    "The DSP unit has too many inputs.", // 17
    "The data is in an encoding the kit cannot decode.", // 18
    "The file is damaged or could not be read.", // 19
    "The file could not be opened.", // 20
    "The file could not be closed.", // 21
    "The end of the file came before the data asked for.", // 22
    "The file was not found.", // 23
    "The file's data could not be seeked.", // 24
    "The data is not in a format the kit can open.", // 25
    "The host name could not be resolved.", // 26
    "The address could not be connected to.", // 27
    "The connection was closed by the other side.", // 28
    "The system is already initialised.", // 29
    "The interface is not available on this system.", // 30
    "The interface could not be created.", // 31
    "The interface reported an error.", // 32
    "An internal error occurred in the sound kit.", // 33
    "The requested buffer size is not supported.", // 34
    "The call is not valid in the system's current state.", // 35
    "The handle is not valid.", // 36
    "A parameter of the call is not valid.", // 37
    "The position is outside the sound.", // 38
    "The speaker mode is not valid.", // 39
    "The sync point is not valid.", // 40
    "The thread is not valid for this call.", // 41
    "The vector is not normalised.", // 42
    "Not enough memory to complete the operation.", // 43
    "Not enough memory of the required kind.", // 44
    "The sound is not a 3D sound.", // 45
    "No hardware voice is available.", // 46
    "The output could not be started.", // 47
    "The output reported an error while running.", // 48
    "The output device is not available.", // 49
    "The output needs a different format.", // 50
    "A network socket could not be opened.", // 51
    "The network connection timed out.", // 52
    "The network path is not valid.", // 53
    "The resource is not ready yet; try again later.", // 54
    "The output device is already in use.", // 55
    "The plug-in could not be loaded.", // 56
    "The plug-in is missing a required entry point.", // 57
    "The plug-in is not of a supported version.", // 58
    "The plug-in ran out of resources.", // 59
    "The plug-in's format is not supported.", // 60
    "The reverb instance is not valid.", // 61
    "The reverb could not be created.", // 62
    "The sound does not support sub-sounds.", // 63
    "The sub-sound is already in use.", // 64
    "The sub-sound index is out of range.", // 65
    "The sub-sound has been released.", // 66
    "The tag was not found.", // 67
    "There are too many channels in the data.", // 68
    "The operation was truncated.", // 69
    "The timeline could not be read.", // 70
    "The time unit is not supported for this call.", // 71
    "The system callback table is full.", // 72
    "The user callback returned an error.", // 73
    "The system is not initialised yet.", // 74
    "The operation is not supported.", // 75
    "The update could not be completed.", // 76
    "The version of the data is not supported.", // 77
    "The event was not found.", // 78
    "The event has no sound to play.", // 79
    "An effect callback reported an error.", // 80
    "The event instance is not valid.", // 81
    "The event's parameter was not found.", // 82
    "The event's data is damaged.", // 83
    "The music data is not loaded.", // 84
    "The music cue was not found.", // 85
    "The music segment is not valid.", // 86
    "The music theme is not valid.", // 87
    "The music state cannot change now.", // 88
    "The music system is not initialised.", // 89
    "The project file is out of date.", // 90
    "The project file is too new.", // 91
    "The project data is missing.", // 92
    "The stream could not keep up with playback.", // 93
    "The recording buffer overflowed.", // 94
    "The output buffer underran." // 95
};
} // namespace

// Returns a pointer to a string literal, which lives as long as the program; the caller must
// neither free nor change it. It does not go through EnterCall, so it can describe the failure of
// any other call without starting a new one.
const char* ErrorText(Result result)
{
    // The test is made on a plain int, so a number cast to Result from outside the known codes can
    // be checked on both sides.
    int code = int(result);
    // kResultCount is the table's size and so one past the last index, which is why it is refused
    // too. A code of -1 gives the general text, while 23 goes on to "The file was not found."
    if (code < 0 || code >= kResultCount)
        return "Unknown error.";
    // The array is sized by kResultCount, not by the number of strings. A new result code
    // therefore needs its text at the matching place: a missing one at the end would leave a null
    // pointer to be returned here, and one left out in the middle would shift the texts after it
    // to the wrong codes. More strings than kResultCount do not compile.
    return kErrorTexts[code];
}
} // namespace SoundKit
