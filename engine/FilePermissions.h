#pragma once

// Who may open a file the render writes: its owner, group and mode, and what
// the system keeps beside them in extended attributes: the access ACL (POSIX,
// or NFSv4 on NFS) and the security label (SELinux, Smack).
//
// A file that replaces another takes all of these from it, as cp -p,
// install and rsync -A keep them. A new file gets what the system gives a
// file made with open(..., 0666) in its folder: the folder's default ACL
// where it has one, else the mode less the umask.

#include <string>
#include <sys/types.h>

// The permissions of a file made in a folder, as the system would make it.
struct CNewFileMode {
    mode_t nMode = 0666;
    // The access ACL, as the system stores it, where the mode alone does not
    // say who may open the file (the folder's default ACL names users or
    // groups); empty otherwise.
    std::string strAccessAcl;
};

// What open(..., 0666) gives a new file in strFolder: the default ACL of the
// folder masked by 0666, or, where the folder has none, 0666 less the umask.
CNewFileMode NewFileMode(const std::string& strFolder);

// Gives the file open at nFd the permissions of mode. False on a failure,
// with errno set.
bool GiveNewFileMode(int nFd, const CNewFileMode& mode);

// Gives the file open at nToFd the owner, group, mode and permission
// attributes of the one open at nFromFd. True only when it carries every one
// of them afterwards; false where the system would not let it (another
// user's file, a label the policy keeps, a file system that takes no such
// attribute), and the file may then carry part of them.
bool CopyPermissions(int nFromFd, int nToFd);
