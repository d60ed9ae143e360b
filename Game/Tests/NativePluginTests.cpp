/*
 * Checks that a language requested by a script arrives at its receiver when the queued script
 * messages are delivered, and not before. The test drives managed static methods by name and sets
 * the LANGUAGE variable for its own duration.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"

namespace
{
// Calls a static method of GameTests.NativePluginCalls without arguments; fails the test on an
// escaping exception.
ScriptingObject* CallPlugin(const char* method)
{
    ScriptingImage* image = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/GameTests.dll"));
    // A null image or class skips the next lookup, so either ends in the expectation that names
    // the method.
    ScriptingClass* klass = image != nullptr ? ScriptingClassFromName(image, "GameTests", "NativePluginCalls") : nullptr;
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, 0) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    if (found == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(found, nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

std::optional<std::string> Received()
{
    ScriptingObject* text = CallPlugin("Received");
    // A null string means that nothing has arrived, which stays distinct from an empty text.
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToStdString(static_cast<ScriptingString*>(text));
}
}

TEST(NativePluginTest, TheLanguageReachesTheScriptObjectAtTheNextMessageStep)
{
    const char* old = getenv("LANGUAGE");
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("LANGUAGE", "en_GB", 1);
    CallPlugin("CreateReceiver");

    CallPlugin("RequestLanguage");
    EXPECT_EQ(std::nullopt, Received()) << "nothing reaches the scripts before the message step";
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ(std::optional<std::string>("en-GB"), Received());

    CallPlugin("DestroyReceiver");
    // A variable that was unset before is removed again, not left empty.
    if (saved)
        setenv("LANGUAGE", saved->c_str(), 1);
    else
        unsetenv("LANGUAGE");
}
