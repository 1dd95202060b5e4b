#include "cli/trusted_path.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ketrano {

namespace {

std::string UserName(uid_t uid) {
  const passwd* user = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return user != nullptr ? std::string(user->pw_name) + " (" + number + ")" : number;
}

// "/", each folder below it, and the file itself: "/", "/usr", "/usr/lib", "/usr/lib/x.so".
std::vector<std::string> PathAndFolders(const std::string& absolute) {
  std::vector<std::string> parts = {"/"};
  for (std::size_t slash = absolute.find('/', 1); slash != std::string::npos;
       slash = absolute.find('/', slash + 1)) {
    parts.push_back(absolute.substr(0, slash));
  }
  if (absolute != "/") parts.push_back(absolute);
  return parts;
}

}  // namespace

TTrustCheck CheckTrust(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    return {{}, path + ": " + std::strerror(errno)};
  }
  const uid_t self = ::geteuid();
  // From "/" down: once a folder is trusted, nobody else can change what its entries are, so the
  // check of the next one cannot be undone behind it.
  for (const std::string& part : PathAndFolders(resolved)) {
    struct stat status {};
    if (::lstat(part.c_str(), &status) != 0) return {{}, part + ": " + std::strerror(errno)};
    if (status.st_uid != 0 && status.st_uid != self) {
      return {{}, part + " is owned by " + UserName(status.st_uid)};
    }
    if ((status.st_mode & S_IWOTH) != 0) return {{}, part + " is world-writable"};
    if ((status.st_mode & S_IWGRP) != 0) return {{}, part + " is group-writable"};
  }
  return {resolved, {}};
}

}  // namespace ketrano
