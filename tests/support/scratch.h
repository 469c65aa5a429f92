// scratch.h - the tests' scratch folders: under TMPDIR (ctest gives each build a folder of its own,
// cmake/test_environment.cmake), else /tmp. A folder is named NAME.PID.XXXXXX after the process
// that made it, which removes it when done; what a process killed on ctest's timeout left behind,
// the next folder made in the same place removes, once that process is gone. NAME starts with
// "treeview" (what the sweep takes for ours, in /tmp too). No dependencies beyond the C++ library.
#pragma once

#include <string>

// TMPDIR, else /tmp.
std::string temporary_folder();
// A new folder (0700) NAME.PID.XXXXXX in temporary_folder(), the folders of ended processes there
// removed first. Empty when it cannot be made.
std::string scratch_folder(const std::string& name);
// A compositor's runtime folder (its sockets inside): scratch_folder's, but in /tmp where a socket
// there could pass the 107 bytes of a socket's address (a build folder deep down), or where the
// folders above it do not let another user through and `for_other_user` (a compositor that refuses
// root runs as another user and owns the folder).
std::string runtime_folder(const std::string& name, bool for_other_user = false);
