#pragma once

// The program's own texts (messages, names for screen readers) in the desktop's language:
// English, German or French from the translations built into the program, English for any
// other language. The suite's texts come from its database and are not concerned.

class QLocale;

// Replaces the translation in use by the one for locale; false when English stays.
bool InstallProgramTranslation(const QLocale& locale);
