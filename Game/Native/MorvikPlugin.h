#pragma once

// The game's native functions, called by its scripts through the managed runtime's native calls
// (bound by these undecorated names in the player itself). Each returns nothing and takes at most
// one NUL-terminated UTF-8 string, borrowed for the call; a null string counts as empty. Main
// thread only. Answers reach the scripts as native-to-script messages at a later frame.
#define MORVIK_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C"
{
    // Sends the first preferred language ("en", "en-GB") to "Script" / "language".
    MORVIK_PLUGIN_EXPORT void MorvikRequestLanguage();
    MORVIK_PLUGIN_EXPORT void MorvikRestorePurchases();
    // Asks the store for the game's 25 products.
    MORVIK_PLUGIN_EXPORT void MorvikRequestProducts();
    MORVIK_PLUGIN_EXPORT void MorvikBuyProduct(const char* productIdentifier);
    // Opens the store's review page of the application with that store id.
    MORVIK_PLUGIN_EXPORT void MorvikOpenReviewPage(const char* storeId);
    MORVIK_PLUGIN_EXPORT void MorvikShareText(const char* text);
    MORVIK_PLUGIN_EXPORT void MorvikGameCenterLogin();
    MORVIK_PLUGIN_EXPORT void MorvikShowLeaderboard();
    // The score as decimal text; text that does not start with a number reports 0.
    MORVIK_PLUGIN_EXPORT void MorvikReportScore(const char* score);
}
