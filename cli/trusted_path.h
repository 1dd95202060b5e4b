#pragma once
// Whether a file may be loaded as code, in the standard safe form of loading plugins: a module
// runs with the program's rights, so only root and the program's user may be able to change it,
// or any folder on its way from "/" (whoever can write to a folder can put another file in the
// place of the one it holds).

#include <string>

namespace ketrano {

// The file at `path` under the name it is to be opened by (its symbolic links resolved, so that
// no link can be swapped between this check and the opening), or why it may not be loaded.
struct TTrustCheck {
  std::string ResolvedPath;  // empty when refused
  std::string Refusal;       // why, naming the file or folder at fault: "/srv/x is world-writable"
};

// Trusted: the file and every folder from "/" down to it belong to root or to the effective user
// and are writable by no group and no other user. A sticky folder such as /tmp counts as
// writable as well: the sticky bit keeps others from removing its entries, not from making them.
TTrustCheck CheckTrust(const std::string& path);

}  // namespace ketrano
