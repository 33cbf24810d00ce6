#pragma once

// Version texts as uninstall entries give them ("2.0.4", "V1.9"): read into parts and
// compared.

// A version text is compared as this many hexadecimal parts; later parts never decide.
constexpr int kVersionParts = 9;

// Reads a version text into its parts: one leading "V" or "v" is skipped, parts are the
// runs between dots, each read as wcstol reads base 16; missing parts are 0.
void ReadVersionParts(const wchar_t* text, long (&parts)[kVersionParts]);

// 1 when the first version text is lower than the second, 0 when it is equal or higher
// and when either is null.
int IsVersionLower(const wchar_t* first, const wchar_t* second);
