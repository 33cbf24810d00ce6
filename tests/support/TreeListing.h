#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// What a tree of files holds, in forms that tests compare. Paths are relative to the
// tree's root; links are listed, never entered.

// The entries below `root`.
std::set<std::wstring> TreeBelow(const std::wstring& root);

// Every entry of the tree at `root` (the root itself as "") with what can be seen of it:
// attributes, size, last write time and, when `withSecurity`, its owner, group and DACL.
// Entries whose relative path begins with one of `skipped` are left out with what they hold.
std::map<std::wstring, std::wstring> Snapshot(const std::wstring& root, bool withSecurity = true,
                                              const std::vector<std::wstring>& skipped = {});

// The entries in which two snapshots differ, each as "path: before -> after".
std::vector<std::wstring> Differences(const std::map<std::wstring, std::wstring>& before,
                                      const std::map<std::wstring, std::wstring>& after);
