#pragma once

// True when `path` is a full path on a drive written plainly: "X:\...", either separator.
// False for a path that would be resolved against the current folder or drive ("App",
// "C:App", "\App", an unexpanded "%ProgramFiles%\App"); for a path on a share
// ("\\server\share\...": opening it would sign in, elevated, to whatever server the text
// names), the literal and device forms ("\\?\...", "\\.\...") among them; for a stream
// ("folder:stream", a colon anywhere but after the drive letter) and for a name that ends
// in a dot or a blank ("folder.", "..", "a "): spellings that path parsing takes apart
// differently from how they read. An installation folder is never written that way.
bool IsPlainFullPath(const wchar_t* path);
