#pragma once
#include <windows.h>

#include "UniqueResource.h"

// Lists the entries of a folder through the handle that holds it, in the order the file
// system gives them, "." and ".." included. The folder's name is never looked up again, so
// the listing is of the folder that is held, whatever its name leads to meanwhile.
class FolderListing {
  public:
    // `folder` is opened for FILE_LIST_DIRECTORY and stays open while the listing is used.
    explicit FolderListing(HANDLE folder);
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The next entry's name, valid until the next call; null at the end of the listing or
    // when it cannot be read (no memory, access refused).
    const wchar_t* Next();

  private:
    bool Fill();

    HANDLE folder_;
    UniqueHeapBlock block_; // the listing's records, then one name
    size_t offset_ = 0;     // of the next record in the block; 0: the block is used up
    bool first_ = true;
};
