/*
 * Binds the test-only internal calls whose group is listed in ZOLVA_TEST_BINDINGS, read when
 * RegisterTestBindings runs; with the variable unset nothing is bound.
 */
#include "Classes/PlayerInterface/TestBindings.h"

#include <cstdlib>
#include <string_view>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Physics3D/CharacterController.h"

namespace
{
bool GroupRequested(std::string_view group)
{
    const char* groups = std::getenv("ZOLVA_TEST_BINDINGS");
    std::string_view rest = groups != nullptr ? groups : "";
    while (!rest.empty())
    {
        // Takes one name off the front per pass and compares it whole, so "physics2" does not
        // request "physics". For "a,physics" the passes see "a", then "physics", where find
        // returns npos and substr takes all that is left.
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == group)
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

int PhysicsProbe_MoveController(ScriptingObject* controller, Vector3f* displacement)
{
    return ScriptingObjectToEngineObject<CharacterController>(controller).Move(*displacement);
}

void AppendPhysicsProbeBindings(InternalCallBindingList& bindings)
{
    bindings.push_back({"PhysicsProbe::MoveController", ScriptingInternalCallEntry<&PhysicsProbe_MoveController>()});
}
} // namespace

void RegisterTestBindings()
{
    if (GroupRequested("physics"))
        AddInternalCallFamilies<&AppendPhysicsProbeBindings>();
}
