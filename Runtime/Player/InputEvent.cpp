/*
 * Gives each input event its own heap copy of its command name and keeps events in a first-in,
 * first-out queue. Copying an event into or out of the queue duplicates the name, so neither side
 * depends on the other's lifetime.
 */
#include "Runtime/Player/InputEvent.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
char* DuplicateCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ZOLVA_MALLOC(kMemDefault, size));
    std::memcpy(copy, name, size);
    return copy;
}

void FreeCommandName(char*& name)
{
    if (name != nullptr)
        ZOLVA_FREE(kMemDefault, name);
    // The pointer is taken by reference so that it can be cleared here, leaving nothing to free
    // twice.
    name = nullptr;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type),
      mousePosition(other.mousePosition),
      delta(other.delta),
      button(other.button),
      modifiers(other.modifiers),
      pressure(other.pressure),
      clickCount(other.clickCount),
      character(other.character),
      keyCode(other.keyCode),
      m_CommandName(DuplicateCommandName(other.m_CommandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    SetCommandName(other.m_CommandName);
    return *this;
}

InputEvent::~InputEvent()
{
    FreeCommandName(m_CommandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicating before freeing lets a caller pass this event's own current name.
    char* copy = DuplicateCommandName(name);
    FreeCommandName(m_CommandName);
    m_CommandName = copy;
}

GUIEventManager& GUIEventManager::Get()
{
    static GUIEventManager manager;
    return manager;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    // Events of these two types are dropped on entry and never take a place in the queue.
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kPointerKind16)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    // The event is copied out before the erase destroys it; the later ones then move down, keeping
    // their order.
    event = m_Events.front();
    m_Events.erase(m_Events.begin());
    return true;
}

void GUIEventManager::RemoveEventAt(size_t index)
{
    // The index must be below the queue's size. Later events move down by one, so the same index
    // then refers to the next event.
    m_Events.erase(m_Events.begin() + std::ptrdiff_t(index));
}
