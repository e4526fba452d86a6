#pragma once

// Where the help host listens when there is no session bus, and who may talk to it: a
// local socket in the user's runtime folder ($XDG_RUNTIME_DIR), else in a folder of the
// user's own below the temporary folder, made with mode 0700 and refused when someone else
// owns it or may enter it. Only processes of the same user are served: each side checks
// the other's credentials as the kernel gives them (SO_PEERCRED).

#include <string>

#include <sys/types.h>

// The socket's path; empty, with the reason, when no folder of the user's own can be had.
std::string HelpHostSocketPath(std::string& strError);

// The folder for the socket when strFolder may serve: a folder (not a link) that the user
// owns and nobody else may enter. bCreate makes it first, with mode 0700, when missing.
bool IsPrivateFolder(const std::string& strFolder, bool bCreate, std::string& strError);

// The user at the other end of a connected local socket; false when the kernel cannot say.
bool PeerUserId(int fd, uid_t& uid);
// True when the process at the other end runs as this process's user.
bool IsPeerOfThisUser(int fd);
