#pragma once
#include <string>

// Shortcut files as an earlier installer would have left them.

// Made with the shell link object: a link to `target`. Returns false on failure.
bool CreateShortcut(const std::wstring& path, const std::wstring& target);

// Written byte by byte in the shell link format, with `storedTarget` as the link's local
// base path, unchanged. The shell link object would rewrite some targets on SetPath
// (environment references, names without a folder); this stores them as they stand.
bool WriteRawShortcut(const std::wstring& path, const std::string& storedTarget);
