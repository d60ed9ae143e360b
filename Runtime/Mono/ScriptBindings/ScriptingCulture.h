#pragma once

// Makes the managed runtime format and parse numbers and dates under the invariant culture, whatever
// the machine's locale: scripts write save files and scores with default formatting, and a comma as
// the decimal separator on some machines would make those files unreadable on others. Call before
// the runtime starts; the runtime reads the locale from the environment.
void UseInvariantCultureForScripts();
