#pragma once

// How a program's executable name is looked up in a list of names.

// Changes the letters A to Z into a to z; every other character, accented letters
// included, stays as it is, so that the result does not depend on the user's locale.
void LowerCaseAscii(wchar_t* text);

// True when `name` stands in `list` as a whole entry: the characters on either side of
// it are the start or end of the text or separators (blank, tab, line end, comma,
// semicolon, or a character that a file name cannot hold). A name that is only part of
// a listed name ("relo.exe" in "vantrelo.exe") is not in the list. An empty name never is.
bool IsListedAsEntry(const wchar_t* name, const wchar_t* list);
