#pragma once

// Removes the folder at `path` with everything in it, depth first, after opening up each
// entry (read-only bit cleared, owner taken, access granted to the account of the process
// token's user). Links in the tree are removed as links and never entered. A path of
// three characters or fewer and a protected system folder are refused with one trace
// line; nothing else is traced or reported.
void RemoveFolder(const wchar_t* path);
