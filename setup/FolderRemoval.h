#pragma once

// Removes the folder at `path` with everything in it, depth first, after opening up each
// entry (read-only bit cleared, owner taken, access granted to the account of the process
// token's user). Each entry is held open while it is handled, so that it cannot be swapped
// for something else between its check and its removal. Links in the tree are removed as
// links and never entered; a file with further names (hard links) loses only its name in
// the tree and keeps its attributes, owner and DACL. A path of three characters or fewer,
// one not written as a plain full path, and a protected folder are refused with one trace
// line; nothing else is traced or reported.
void RemoveFolder(const wchar_t* path);
