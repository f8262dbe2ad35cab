// SharedPictures.h - the desktop share sheet's file work: copies of shared pictures, each under a
// new time-stamped name in the user's pictures folder. Nothing is ever overwritten.
#pragma once

#include <ctime>
#include <string>

struct SavedPicture {
    bool ok = false;
    std::string path;    // the copy written (ok)
    std::string error;   // what went wrong (not ok)
};

// Veltroma in the desktop's pictures folder: the one user-dirs.dirs names (UserDirs.h), else
// $XDG_PICTURES_DIR when that is an absolute path, else ~/Pictures; "" when there is no home folder
// either.
std::string defaultPicturesDir();

// "veltroma-YYYYmmdd-HHMMSS.png" for the local time `when`.
std::string pictureName(std::time_t when, int duplicate = 0);

// Copies `source` into `dir` (made when missing) as veltroma-YYYYmmdd-HHMMSS.png, or with -1, -2, ...
// before ".png" when that name is taken (the file is created exclusively, so a name that appears
// meanwhile is skipped too). A copy that fails part way is removed.
SavedPicture savePictureCopy(const std::string& source, const std::string& dir, std::time_t when);
