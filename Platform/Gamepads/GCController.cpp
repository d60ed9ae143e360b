/*
 * Presents SDL's game controllers as GCController objects whose values are refreshed on request.
 * LoadFramework has to succeed before SDL controllers appear; after that each call to
 * controllers() updates SDL, matches the open handles to the attached devices, copies their state
 * into the profiles and finally runs the pause handlers. One shared state holds the open SDL
 * controllers and the scripted ones, which are listed after them and need no SDL. Nothing here
 * locks that state.
 */
#include "Platform/Gamepads/GCController.h"

#include <SDL.h>
#include <algorithm>

#include "Platform/Foundation/SessionBus.h"

namespace
{
struct SDLController
{
    SDL_JoystickID id;
    SDL_GameController* handle;
    std::shared_ptr<GCController> controller;
    // Start's state at the last refresh, kept so that holding the button counts as one press.
    bool startHeld;
};

struct Controllers
{
    // Stays false after a failed start, so the next LoadFramework call tries again.
    bool loaded = false;
    std::vector<SDLController> sdl;
    std::vector<std::shared_ptr<GCController>> scripted;
};

Controllers& State()
{
    static Controllers state;
    return state;
}

// SDL's axes run -32768..32767 with y growing downward; the platform's run -1..1 with up
// positive.
float StickValue(SDL_GameController* handle, SDL_GameControllerAxis axis)
{
    // The negative end is one step longer: -32768 / 32767 is slightly below -1, so it is clamped.
    return std::max(-1.0f, SDL_GameControllerGetAxis(handle, axis) / 32767.0f);
}

void SetButton(GCControllerButtonInput& button, bool pressed)
{
    button.pressed = pressed;
    button.value = pressed ? 1.0f : 0.0f;
}

void SetButton(GCControllerButtonInput& button, SDL_GameController* handle, SDL_GameControllerButton which)
{
    SetButton(button, SDL_GameControllerGetButton(handle, which) != 0);
}

// Derives the four direction buttons from the signs of the axes: x = -0.5 presses left with value
// 1 and releases right, and 0 releases both.
void SetStick(GCControllerDirectionPad& stick, float x, float y)
{
    stick.xAxis.value = x;
    stick.yAxis.value = y;
    SetButton(stick.right, x > 0);
    SetButton(stick.left, x < 0);
    SetButton(stick.up, y > 0);
    SetButton(stick.down, y < 0);
}

// One missing axis is enough to leave a controller with the basic profile only. The answer is
// taken once, when the controller is opened.
bool HasExtendedProfile(SDL_GameController* handle)
{
    const SDL_GameControllerAxis axes[] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                                           SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    return std::all_of(std::begin(axes), std::end(axes), [handle](SDL_GameControllerAxis a) { return SDL_GameControllerHasAxis(handle, a); });
}

// Answers whether the pause button went down since the last refresh.
bool Refresh(SDLController& entry)
{
    SDL_GameController* h = entry.handle;
    GCExtendedGamepad* extended = entry.controller->extendedGamepad();
    // Both profiles are views of the same object, so what is written through pad also shows in the
    // extended profile.
    GCGamepad& pad = *entry.controller->gamepad();
    const bool up = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0;
    const bool down = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0;
    const bool left = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
    const bool right = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
    // Opposite directions cancel out: left and right held together give 1 - 1 = 0, and neither is
    // pressed.
    SetStick(pad.dpad, float(right) - float(left), float(up) - float(down));
    SetButton(pad.buttonA, h, SDL_CONTROLLER_BUTTON_A);
    SetButton(pad.buttonB, h, SDL_CONTROLLER_BUTTON_B);
    SetButton(pad.buttonX, h, SDL_CONTROLLER_BUTTON_X);
    SetButton(pad.buttonY, h, SDL_CONTROLLER_BUTTON_Y);
    SetButton(pad.leftShoulder, h, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    SetButton(pad.rightShoulder, h, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    if (extended != nullptr)
    {
        // Y is negated after clamping: a stick pushed fully up reads -32768, becomes -1 and ends
        // as 1.
        SetStick(extended->leftThumbstick, StickValue(h, SDL_CONTROLLER_AXIS_LEFTX), -StickValue(h, SDL_CONTROLLER_AXIS_LEFTY));
        SetStick(extended->rightThumbstick, StickValue(h, SDL_CONTROLLER_AXIS_RIGHTX), -StickValue(h, SDL_CONTROLLER_AXIS_RIGHTY));
        extended->leftTrigger.value = std::max(0.0f, StickValue(h, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        extended->leftTrigger.pressed = extended->leftTrigger.value > 0;
        extended->rightTrigger.value = std::max(0.0f, StickValue(h, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        extended->rightTrigger.pressed = extended->rightTrigger.value > 0;
    }
    const bool start = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_START) != 0;
    // Only the change from released to held counts, so startHeld must be updated after this test.
    const bool pressed = start && !entry.startHeld;
    entry.startHeld = start;
    return pressed;
}

// Opens the controllers SDL added and closes those it removed, keeping SDL's order.
void SyncWithSDL(Controllers& state)
{
    std::vector<SDLController> current;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (!SDL_IsGameController(i))
            continue;
        // The index i can shift as devices come and go, while the instance id stays with a device
        // as long as it is attached.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        auto known = std::find_if(state.sdl.begin(), state.sdl.end(), [id](const SDLController& c) { return c.id == id; });
        if (known != state.sdl.end())
        {
            // The copy keeps the same GCController and startHeld, so a pause handler set on it
            // survives and a held Start is not reported twice. It must be made before the old
            // handle is cleared.
            current.push_back(*known);
            // A null handle marks the entry as carried over, so the closing loop below leaves it
            // open.
            known->handle = nullptr;
            continue;
        }
        // A controller that cannot be opened is left out and tried again at the next sync.
        if (SDL_GameController* handle = SDL_GameControllerOpen(i))
            current.push_back({id, handle, std::make_shared<GCController>(HasExtendedProfile(handle)), false});
    }
    for (const SDLController& gone : state.sdl)
    {
        if (gone.handle != nullptr)
            SDL_GameControllerClose(gone.handle);
    }
    state.sdl = std::move(current);
}
} // namespace

bool GCController::LoadFramework()
{
    Controllers& state = State();
    if (!state.loaded)
    {
        // Lives to the end of this block and so covers SDL's start.
        const NoSessionBusLaunch noBus;
        state.loaded = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    return state.loaded;
}

std::vector<std::shared_ptr<GCController>> GCController::controllers()
{
    Controllers& state = State();
    std::vector<std::shared_ptr<GCController>> list;
    std::vector<std::shared_ptr<GCController>> paused;
    if (state.loaded)
    {
        // Comes before the sync and the button reads, so that both work on current SDL state.
        SDL_GameControllerUpdate();
        SyncWithSDL(state);
        for (SDLController& entry : state.sdl)
        {
            if (Refresh(entry))
                paused.push_back(entry.controller);
            list.push_back(entry.controller);
        }
    }
    list.insert(list.end(), state.scripted.begin(), state.scripted.end());
    // Handlers may ask for the list again: they run once it is complete.
    for (const auto& controller : paused)
        controller->PressPauseButton();
    return list;
}

std::shared_ptr<GCController> GCController::ConnectScripted(bool extended)
{
    auto controller = std::make_shared<GCController>(extended);
    State().scripted.push_back(controller);
    return controller;
}

void GCController::DisconnectScripted(const std::shared_ptr<GCController>& controller)
{
    // Compares pointers; a controller that is not in the list changes nothing.
    std::erase(State().scripted, controller);
}
