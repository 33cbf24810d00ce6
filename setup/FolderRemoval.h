#pragma once

// Removes the folder at `path` with everything in it, depth first, after opening up each
// entry (read-only bit cleared, owner taken, access granted to the account of the process
// token's user). The folders on the way to it, the folder and each entry are held open
// while they are handled, and the folder is listed, its entries opened, changed and deleted
// through handles, each opened by its name in a held folder, never by a whole path: a link
// put on the way, an entry swapped, or an empty folder turned into a link cannot send the
// work outside the tree. Links in the tree are removed as links and never entered; a file
// with further names (hard links) loses only its name in the tree and keeps its
// attributes, owner and DACL. A path of three characters or fewer, one not written as a
// plain full path on a drive, a whole drive, one reached through a link and a protected
// folder are refused with one trace line; nothing else is traced or reported.
void RemoveFolder(const wchar_t* path);
