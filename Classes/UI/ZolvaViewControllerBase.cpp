/*
 * Gives the view controllers their shared behaviour: status bar answers, appearance notifications
 * and the handling of rotations. Constructing a controller selects one of two rotation paths, the
 * will/did pair before system version 8 or the size transition from 8 on, and the handlers of the
 * path not chosen just call UIKit's base. Either path tells the application controller before and
 * after the turn and has the keyboard bracket it. The chosen path and the cached answers are
 * shared by all controllers.
 */
#include "Classes/UI/ZolvaViewControllerBase.h"

#include <optional>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/PlatformAssert.h"

namespace
{
// Which rotation handlers the controllers use; decided by the system version when a
// controller is made, as installing them on the class would.
enum class RotationHandlers
{
    // Holds until a controller is constructed and again after ResetCachedAnswers; the rotation
    // handlers then do nothing beyond the base call.
    None,
    WillDidRotate,
    Transition,
};
RotationHandlers s_Handlers = RotationHandlers::None;
std::optional<bool> s_StatusBarHidden;
std::optional<int64_t> s_StatusBarStyle;
}

ZolvaViewControllerBase::ZolvaViewControllerBase()
{
    s_Handlers = osAtLeast8_0 ? RotationHandlers::Transition : RotationHandlers::WillDidRotate;
}

void ZolvaViewControllerBase::ResetCachedAnswers()
{
    s_StatusBarHidden.reset();
    s_StatusBarStyle.reset();
    // Controllers that already exist lose their rotation handling too, until another one is
    // constructed.
    s_Handlers = RotationHandlers::None;
}

bool ZolvaViewControllerBase::prefersStatusBarHidden()
{
    // The Info.plist is read once, and a missing key means a hidden status bar.
    if (!s_StatusBarHidden)
        s_StatusBarHidden = Bundle::Main().GetInfoBool("UIStatusBarHidden").value_or(true);
    return *s_StatusBarHidden;
}

int64_t ZolvaViewControllerBase::preferredStatusBarStyle()
{
    if (!s_StatusBarStyle)
    {
        const std::string style = Bundle::Main().GetInfoString("UIStatusBarStyle").value_or("");
        // Either black style gives 1, UIKit's light content; anything else, a missing key
        // included, gives the default 0.
        s_StatusBarStyle = style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }
    return *s_StatusBarStyle;
}

void ZolvaViewControllerBase::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    ZolvaPostViewNotification("kZolvaViewWillAppear");
}

void ZolvaViewControllerBase::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    ZolvaPostViewNotification("kZolvaViewDidAppear");
}

void ZolvaViewControllerBase::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    ZolvaPostViewNotification("kZolvaViewWillDisappear");
}

void ZolvaViewControllerBase::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    ZolvaPostViewNotification("kZolvaViewDidDisappear");
}

void ZolvaViewControllerBase::willRotateToInterfaceOrientation(int64_t to, double duration)
{
    if (s_Handlers == RotationHandlers::WillDidRotate)
    {
        // With the setting at 0 the turn is not animated; didRotateFromInterfaceOrientation
        // switches animations on again.
        UIView::setAnimationsEnabled(ZolvaOSAutorotationSetting() != 0);
        if (ZolvaAppController* app = GetAppController())
            app->interfaceWillChangeOrientationTo(to);
        KeyboardDelegate::StartReorientation();
        ZolvaPostViewNotification("kZolvaInterfaceWillChangeOrientation");
    }
    UIViewController::willRotateToInterfaceOrientation(to, duration);
}

void ZolvaViewControllerBase::didRotateFromInterfaceOrientation(int64_t from)
{
    if (s_Handlers == RotationHandlers::WillDidRotate)
    {
        // Layout goes first: it lets the main view notice its new size, so the didRotate reached
        // through the next call can rebuild the surface.
        if (view())
            view()->layoutSubviews();
        if (ZolvaAppController* app = GetAppController())
            app->interfaceDidChangeOrientationFrom(from);
        KeyboardDelegate::FinishReorientation();
        UIView::setAnimationsEnabled(true);
        ZolvaPostViewNotification("kZolvaInterfaceDidChangeOrientation");
    }
    UIViewController::didRotateFromInterfaceOrientation(from);
}

void ZolvaViewControllerBase::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    if (s_Handlers != RotationHandlers::Transition)
    {
        UIViewController::viewWillTransitionToSize(size, coordinator);
        return;
    }
    const int64_t old = SanitizeInterfaceOrientation(interfaceOrientation());
    // A missing coordinator counts as the all-zero transform, which leaves the orientation alone.
    const CGAffineTransform transform = coordinator ? coordinator->targetTransform() : CGAffineTransform{0, 0, 0, 0, 0, 0};
    const int64_t target = OrientationAfterTransform(old, transform);
    // Bit n of the mask stands for orientation n, so a target of 3 is tested against 8. An
    // unsupported target leaves before animations, keyboard or application controller are touched,
    // so nothing is left to undo.
    if (!(supportedInterfaceOrientations() & (1u << SanitizeInterfaceOrientation(target))))
        return;

    UIView::setAnimationsEnabled(ZolvaOSAutorotationSetting() != 0);
    KeyboardDelegate::StartReorientation();
    if (ZolvaAppController* app = GetAppController())
        app->interfaceWillChangeOrientationTo(target);
    if (coordinator)
    {
        // No animation is passed, just the work to do on completion. It copies the old
        // orientation, because the application controller has moved to the new one by then, and it
        // captures this, so the controller must outlive the transition.
        coordinator->animateAlongsideTransition(nullptr, [this, old](UIViewControllerTransitionCoordinator*) {
            if (view())
                view()->layoutSubviews();
            if (ZolvaAppController* app = GetAppController())
                app->interfaceDidChangeOrientationFrom(old);
            KeyboardDelegate::FinishReorientation();
            UIView::setAnimationsEnabled(true);
        });
    }
    UIViewController::viewWillTransitionToSize(size, coordinator);
}

uint32_t ZolvaDefaultViewController::supportedInterfaceOrientations()
{
    if (!ZolvaAutoRotationRequested())
        PlatformAssertionFailure("Classes/UI/ZolvaViewControllerBase",
                                 "ZolvaDefaultViewController should be used only if zolva is set to autorotate");
    uint32_t mask = 0;
    // Builds the same kind of mask: with orientations 1 and 3 allowed it is 2 + 8 = 10.
    for (int o = 1; o <= 4; ++o)
    {
        if (ZolvaOrientationAllowed(o))
            mask |= 1u << o;
    }
    return mask;
}

template<int64_t Orientation>
void ZolvaLockedViewController<Orientation>::viewWillAppear(bool animated)
{
    // The orientation is applied before the base posts kZolvaViewWillAppear, so observers find it
    // already in place.
    if (ZolvaAppController* app = GetAppController())
        app->updateAppOrientation(Orientation);
    ZolvaViewControllerBase::viewWillAppear(animated);
}

// The member template is defined in this source file, so each orientation used elsewhere needs its
// instantiation here.
template class ZolvaLockedViewController<1>;
template class ZolvaLockedViewController<2>;
template class ZolvaLockedViewController<3>;
template class ZolvaLockedViewController<4>;
