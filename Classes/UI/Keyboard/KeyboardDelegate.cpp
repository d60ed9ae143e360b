/*
 * Turns the engine's text-input requests into system text views and keeps the state the engine
 * polls. setKeyboardParams starts a session by filling either the text view or the field; showUI
 * then attaches the editing view hidden and takes first responder. The keyboard notifications that
 * follow place that view through positionInput and reveal it through updateInputHidden. Done,
 * Return, Cancel and the engine's dismiss call all end in hide. The free functions at the end form
 * the table given to the engine, and the hidden-input request sits in file statics so that it can
 * arrive before an instance exists.
 */
#include "Classes/UI/Keyboard/KeyboardDelegate.h"

#include <algorithm>

#include "Classes/ShellFlags.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIToolbar.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/iOS/TouchTracking.h"

namespace
{
const char* const kFile = "Classes/UI/Keyboard/KeyboardDelegate";

// Kept until DestroyInstance: the instance outlives the process's static objects it observes.
KeyboardDelegate* s_Instance = nullptr;
// What the engine last asked for, applied when the keyboard next reports its frame.
bool s_RequestedInputHidden = false;
bool s_InputHiddenPending = false;

// Smallest rectangle that covers both, including any gap between them. A zero-sized rectangle
// still counts with its origin.
CGRect Union(CGRect a, CGRect b)
{
    const double left = std::min(a.origin.x, b.origin.x);
    const double top = std::min(a.origin.y, b.origin.y);
    const double right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{left, top}, {right - left, bottom - top}};
}

// Types the input takes the hidden-input mode for: default, ASCII, numbers and punctuation, URL
// and web search. The number and phone pads keep their field.
bool TypeAllowsHiddenInput(int64_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 3 || type == 7;
}
} // namespace

// Both inputs and the toolbar are built once and reused by every session; setKeyboardParams only
// picks between them. They start hidden or unattached, so nothing shows until showUI and a
// keyboard frame arrive.
KeyboardDelegate::KeyboardDelegate()
{
    m_TextView = std::make_shared<UITextView>(CGRect{{0, 480}, {480, 30}});
    m_TextView->hidden = true;
    m_TextView->font = UIFont::systemFontOfSize(18);

    m_TextField = std::make_shared<UITextField>(CGRect{{0, 0}, {120, 30}});
    m_TextField->borderStyle = UITextBorderStyleRoundedRect;
    m_TextField->font = UIFont::systemFontOfSize(20);
    m_TextField->clearButtonMode = UITextFieldViewModeWhileEditing;
    m_TextField->delegate = this;

    m_Toolbar = std::make_shared<UIToolbar>(CGRect{{0, 160}, {320, 64}});
    m_Toolbar->hidden = true;
    // Taps on the bar belong to its buttons, never to the game.
    SetViewTouchProcessing(m_Toolbar.get(), 0);

    auto done = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone, this, [this] { textInputDone(); });
    auto cancel = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemCancel, this, [this] { textInputCancel(); });
    m_ViewToolbarItems = {done, cancel};
    // The field is itself a bar item, so in one-line mode the toolbar is the view that gets placed
    // while the field inside it takes the typing.
    m_FieldToolbarItems = {std::make_shared<UIBarButtonItem>(m_TextField), done, cancel};

    NotificationCenter& center = NotificationCenter::Default();
    // The callbacks capture this, so the destructor has to remove them before the object goes
    // away.
    center.AddObserver(this, UIKeyboardDidShowNotification, [this](const Notification& n) { keyboardDidShow(n); });
    center.AddObserver(this, UIKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); });
    center.AddObserver(this, UIKeyboardDidChangeFrameNotification, [this](const Notification& n) { keyboardDidChangeFrame(n); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first: resigning first responder below can make the system announce that the
    // keyboard hides, and that must not call into an object being destroyed.
    NotificationCenter::Default().RemoveObserver(this);
    ResetViewTouchProcessing(m_Toolbar.get());
    if (m_InputView)
        m_InputView->resignFirstResponder();
    if (m_EditView)
        m_EditView->removeFromSuperview();
    // The field is held by a shared pointer and may outlive this object, so its raw back pointer
    // is cleared.
    m_TextField->delegate = nullptr;
}

// An instance that Instance() already made on first use counts as well, so this has to run before
// any other function that creates one.
void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
        PlatformAssertionFailure(kFile, "[KeyboardDelegate Initialize] called after creating keyboard");
    Instance();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new KeyboardDelegate();
    return *s_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_Instance;
}

void KeyboardDelegate::DestroyInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
    // The requests live outside the instance, so without this reset a new keyboard would inherit
    // the old hidden-input mode.
    s_RequestedInputHidden = s_InputHiddenPending = false;
}

void KeyboardDelegate::StartReorientation()
{
    // No view animates on this platform, so no animation transaction is needed around the change.
    if (s_Instance != nullptr && s_Instance->m_Active)
    {
        // hideUI rather than hide: hide would set m_Done, and the engine would take the rotation
        // for the end of the input.
        s_Instance->hideUI();
        s_Instance->m_Rotating = true;
    }
}

void KeyboardDelegate::FinishReorientation()
{
    // Tests m_Rotating and not m_Active, because the hide notification during the rotation may
    // already have cleared m_Active.
    if (s_Instance != nullptr && s_Instance->m_Rotating)
    {
        s_Instance->showUI();
        s_Instance->m_Rotating = false;
    }
}

void KeyboardDelegate::setKeyboardParams(const KeyboardShowParams& params)
{
    // hide leaves m_Done set; it is cleared again below, once the new session is configured.
    if (m_Active)
        hide();
    // The text is copied because the caller's pointer is only good during the call; getText
    // answers this copy after a cancel.
    m_InitialText = params.text != nullptr ? params.text : "";
    m_KeyboardType = params.keyboardType;
    m_Multiline = params.multiline;

    UITextInputView* input = m_Multiline ? static_cast<UITextInputView*>(m_TextView.get()) : m_TextField.get();
    if (!m_Multiline)
    {
        m_TextField->placeholder = params.placeholder != nullptr ? params.placeholder : "";
        m_TextView->inputAccessoryView = m_Toolbar;
    }
    input->setText(m_InitialText);
    input->keyboardType = params.keyboardType;
    input->autocorrectionType = params.autocorrectionType;
    input->secureTextEntry = params.secure;
    input->keyboardAppearance = params.keyboardAppearance;

    m_Toolbar->setItems(m_Multiline ? m_ViewToolbarItems : m_FieldToolbarItems);
    // m_InputView takes the typing and first responder; m_EditView is attached, placed and hidden.
    // In multi-line mode both are the text view, in one-line mode they are the field and the
    // toolbar around it.
    m_InputView = m_Multiline ? std::static_pointer_cast<UITextInputView>(m_TextView) : m_TextField;
    m_EditView = m_Multiline ? std::static_pointer_cast<UIView>(m_TextView) : m_Toolbar;

    // Has to follow the assignment of m_KeyboardType, which decides whether the request is
    // honoured.
    shouldHideInput(s_RequestedInputHidden);
    m_Done = false;
    m_Canceled = false;
    // Set before anything is on screen, so a poll between configuring and presenting already reads
    // the keyboard as active.
    m_Active = true;
}

// m_Active is not touched here; it falls when the system reports that the keyboard goes down.
void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

// Does nothing until setKeyboardParams has chosen the views.
void KeyboardDelegate::showUI()
{
    if (!m_EditView)
        return;
    // Stays hidden until the keyboard reports its frame, as its position is unknown before that;
    // updateInputHidden then reveals it.
    m_EditView->hidden = true;
    if (UIView* mainView = ZolvaGetMainView())
        mainView->addSubview(m_EditView);
    // Comes after addSubview because UIKit gives first responder only to a view that is in a
    // window.
    m_InputView->becomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (!m_EditView)
        return;
    m_InputView->resignFirstResponder();
    m_EditView->removeFromSuperview();
    m_EditView->hidden = true;
}

void KeyboardDelegate::systemHideKeyboard()
{
    // A multi-line session stays active while its text view still holds first responder. In
    // one-line mode the responder is the field, not the toolbar compared here, so the session
    // becomes inactive.
    m_Active = m_EditView && static_cast<UIView*>(UISystemKeyboard::shared().firstResponder()) == m_EditView.get();
    if (m_EditView)
        m_EditView->hidden = true;
    m_Area = CGRect{};
}

bool KeyboardDelegate::keyboardFrameInMainView(const Notification& notification, CGRect& frame) const
{
    const UIView* mainView = ZolvaGetMainView();
    if (notification.userInfo == nullptr || mainView == nullptr)
        return false;
    // userInfo is untyped; the cast holds because only keyboard notifications are routed here.
    frame = static_cast<const UIKeyboardUserInfo*>(notification.userInfo)->frameEnd;
    // Screen coordinates: the window's, moved by the window's place on the screen.
    CGPoint origin = frame.origin;
    // With the window at y 20 on the screen, a keyboard top at 264 becomes 244 in the window,
    // which is then converted to the main view. The size is passed on unconverted.
    if (const UIWindow* window = mainView->window())
    {
        origin.x -= window->frame().origin.x;
        origin.y -= window->frame().origin.y;
    }
    frame.origin = mainView->convertPointFromWindow(origin);
    return true;
}

void KeyboardDelegate::keyboardDidShow(const Notification& notification)
{
    // A keyboard shown before any session was configured is ignored.
    CGRect frame;
    if (!m_InputView || !keyboardFrameInMainView(notification, frame))
        return;
    positionInput(frame);
    m_Active = true;
}

void KeyboardDelegate::keyboardWillHide(const Notification&)
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidChangeFrame(const Notification& notification)
{
    // Set before the frame is checked; if the keyboard turns out to be off screen,
    // systemHideKeyboard works the value out again.
    m_Active = true;
    CGRect frame;
    if (!keyboardFrameInMainView(notification, frame))
        return;
    // A top edge at or below the view's bottom means the keyboard has left: in a view 480 high, y
    // 480 is a hide and y 264 a move.
    if (frame.origin.y >= ZolvaGetMainView()->bounds().size.height)
        systemHideKeyboard();
    else
        positionInput(frame);
}

void KeyboardDelegate::positionInput(CGRect keyboard, float x, float y)
{
    if (!m_EditView)
        return;
    const double width = keyboard.size.width;
    if (m_Multiline)
    {
        m_EditView->setFrame({{0, y - 48.0}, {width, MultilineInputHeight(ZolvaGetScreenDPI())}});
    }
    else
    {
        const unsigned statusBar = static_cast<unsigned>(UIApplication::shared().statusBarFrame().size.height);
        // For a keyboard top at 264 and a 20-point status bar the toolbar's top is 264 - 48 - 20 =
        // 196.
        m_EditView->setFrame({{0, y - 48.0 - statusBar}, {width, 48}});
        CGRect field = m_TextField->frame();
        // Only the width follows the keyboard: 320 points wide gives a field of 166.
        field.size.width = width - 54 - 100;
        m_TextField->setFrame(field);
    }
    // The covered area takes its corner from x and y and its size from the keyboard; the private
    // overload passes the rectangle's own origin.
    m_Area = {{x, y}, {width, keyboard.size.height}};
    updateInputHidden();
}

// Takes over a pending request once, then applies m_InputHidden to the views. positionInput calls
// it on each placement, which is what makes the view visible after showUI.
void KeyboardDelegate::updateInputHidden()
{
    if (s_InputHiddenPending)
    {
        shouldHideInput(s_RequestedInputHidden);
        s_InputHiddenPending = false;
    }
    // With the toolbar hidden its Done button is out of reach, so the Return key is labelled Done
    // instead.
    m_TextField->returnKeyType = m_InputHidden ? UIReturnKeyDone : UIReturnKeyDefault;
    if (m_EditView)
        m_EditView->hidden = m_InputHidden;
    if (m_InputView)
        m_InputView->hidden = m_InputHidden;
}

// A request to hide is dropped for other types: with type 4 the input stays visible.
void KeyboardDelegate::shouldHideInput(bool hide)
{
    m_InputHidden = hide && TypeAllowsHiddenInput(m_KeyboardType);
}

CGRect KeyboardDelegate::queryArea() const
{
    if (!m_EditView || m_EditView->hidden)
        return m_Area;
    // A keyboard at y 264, 216 high, with a 48-point bar at y 196 gives one area from 196 to 480,
    // 284 high.
    return Union(m_Area, m_EditView->frame());
}

// m_Canceled lasts until the next setKeyboardParams, so the initial text is answered until then.
std::string KeyboardDelegate::getText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView->text() : m_TextField->text();
}

void KeyboardDelegate::setText(const std::string& text)
{
    // Those system versions lost a plain replacement of the text while editing; replacing the
    // whole selected document goes through.
    if (osAtLeast7_0 && !osAtLeast8_0 && m_InputView)
    {
        m_InputView->setSelectedRange(0, m_InputView->text().size());
        m_InputView->insertText(text);
    }
    // Before the first session m_Multiline is false, so the text goes to the field;
    // setKeyboardParams later overwrites it.
    if (m_Multiline)
        m_TextView->setText(text);
    else
        m_TextField->setText(text);
}

// Only the field has this object as its delegate, so Return in the multi-line view does not come
// through here.
bool KeyboardDelegate::textFieldShouldReturn(UITextField&)
{
    hide();
    return true;
}

void KeyboardDelegate::textInputCancel()
{
    // hide sets m_Done too, so a cancelled session reads as both done and cancelled; a poller has
    // to check the cancelled flag to tell them apart.
    m_Canceled = true;
    hide();
}

void ZolvaConfigureKeyboard(int type, int autocorrection, int multiline, int secure, int alert, const char* text,
                            const char* placeholder)
{
    KeyboardShowParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = type >= 0 && type <= 7 ? type : 0;
    // Nonzero selects the default setting, not a forced yes, which leaves the choice to the
    // system.
    params.autocorrectionType = autocorrection != 0 ? UITextAutocorrectionTypeDefault : UITextAutocorrectionTypeNo;
    params.keyboardAppearance = alert != 0 ? UIKeyboardAppearanceAlert : UIKeyboardAppearanceDefault;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    KeyboardDelegate::Instance().setKeyboardParams(params);
}

// Without an instance there is nothing configured to show, so none is created; dismissing works
// the same way.
void ZolvaPresentKeyboard()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void ZolvaDismissKeyboard()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->hide();
}

void ZolvaReplaceKeyboardText(const char* text)
{
    KeyboardDelegate::Instance().setText(text != nullptr ? text : "");
}

std::string ZolvaCurrentKeyboardText()
{
    return KeyboardDelegate::Instance().getText();
}

// The three flags answer 0 before an instance exists and never create one, so polling has no side
// effect.
int ZolvaKeyboardActiveFlag()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->active() ? 1 : 0;
}

int ZolvaKeyboardDoneFlag()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->done() ? 1 : 0;
}

int ZolvaKeyboardCanceledFlag()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->canceled() ? 1 : 0;
}

void ZolvaRequestKeyboardInputHidden(int hidden)
{
    s_RequestedInputHidden = hidden != 0;
    // Has to be set before updateInputHidden, which reads the request only while it is pending.
    // With no active keyboard the request waits for the next setKeyboardParams or frame report.
    s_InputHiddenPending = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

void InstallShellKeyboard()
{
    // Static because its address is handed over and has to stay valid after this call. The entries
    // are matched by position, so their order must follow the struct's members.
    static const PlatformKeyboardFunctions kFunctions = {
        &ZolvaConfigureKeyboard,
        &ZolvaPresentKeyboard,
        &ZolvaDismissKeyboard,
        &ZolvaReplaceKeyboardText,
        &ZolvaCurrentKeyboardText,
        &ZolvaKeyboardActiveFlag,
        &ZolvaKeyboardDoneFlag,
        &ZolvaKeyboardCanceledFlag,
        &ZolvaRequestKeyboardInputHidden,
    };
    SetPlatformKeyboard(&kFunctions);
}
