#pragma once
#include <string>

// Paths between Linux and the test prefix.

// A Linux path as the prefix sees it (through drive Z:).
std::wstring WindowsPathOf(const std::string& unixPath);
std::wstring WindowsPathOf(const std::wstring& unixPath); // plain ASCII

// A Windows path as Linux sees it (through wine_get_unix_file_name). Throws
// std::runtime_error outside Wine or when the path has no Linux form.
std::wstring UnixPathOf(const std::wstring& path);
