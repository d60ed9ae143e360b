/*
 * The function-local static is built once, on first use, even when threads race.
 */
#include "Runtime/Audio/DSPTickState.h"

DSPTickState& GetDSPTickState()
{
    static DSPTickState state;
    return state;
}
