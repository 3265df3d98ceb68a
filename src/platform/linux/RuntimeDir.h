#pragma once
// Vantroo's private runtime folder: home of the instance lock and the
// request socket. Anyone who can write there can pose as Vantroo, so the
// folder must be ours alone.

#include <string>

namespace vantroo {

// Where the private folder lives: $XDG_RUNTIME_DIR/vantroo when that variable
// names an absolute, existing directory, else /tmp/vantroo-<uid>. Touches
// nothing.
std::string PrivateRuntimeDirLocation();

// The private folder, created with mode 0700 when missing. An existing one
// must be a real directory (not a symbolic link) owned by us; a mode other
// than 0700 is set back to 0700. Answers "" and sets *error (when given) to
// one line for the user when the folder cannot be made or cannot be trusted.
std::string PrivateRuntimeDir(std::string* error);

}  // namespace vantroo
