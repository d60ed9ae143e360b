#include "Runtime/Animation/Animator/AnimatorManager.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObject.h"

#include <utility>

namespace
{
AnimatorManager* s_Manager = nullptr;

} // namespace

AnimatorManager::AnimatorManager() : m_Animators(kMemAnimation),
                                     m_FixedAnimators(kMemAnimation) {}

void AnimatorManager::AddAnimator(Animator& animator)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || gameObject == nullptr || !gameObject->IsActive() || animator.GetController().GetInstanceID() == 0)
        return;
    RemoveAnimator(animator);
    if (animator.GetUpdateMode() == kUpdateFixedStep)
    {
        animator.m_FixedListIndex = int32_t(m_FixedAnimators.size());
        m_FixedAnimators.push_back(&animator);
    }
    else
    {
        animator.m_ListIndex = int32_t(m_Animators.size());
        m_Animators.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    for (auto [list, position] : {std::pair{&m_Animators, &animator.m_ListIndex}, std::pair{&m_FixedAnimators, &animator.m_FixedListIndex}})
    {
        const int32_t index = *position;
        if (index < 0 || size_t(index) >= list->size())
            continue;
        Animator* last = list->back();
        (*list)[size_t(index)] = last;
        (list == &m_Animators ? last->m_ListIndex : last->m_FixedListIndex) = index;
        list->pop_back();
        *position = -1;
    }
}

AnimatorManager* GetAnimatorManager()
{
    return s_Manager;
}

void CreateAnimatorManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZOLVA_NEW(AnimatorManager, kMemAnimation)();
}

void DestroyAnimatorManager()
{
    ZOLVA_DELETE(s_Manager, kMemAnimation);
    s_Manager = nullptr;
}
