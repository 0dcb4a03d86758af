// What a run checks of the game folder before its first change, beyond the package itself: the
// files it changes, that no link leads out of the folder on the way to one, and that this user may
// write them.
#pragma once

#include <map>
#include <string>

#include "base/result.h"
#include "install/engine.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

// The files a run of the package changes, each once however it is spelt (key -> path).
// None for a Mod Loader mod: it only makes files of its own folder.
std::map<std::string, std::string> run_targets(const GameFolder& folder, bool mod_loader, const PackageContents& p);

// A link, junction or other reparse point on the way to anything the run writes, before the
// first change: the run is refused, naming it. (Every change checks again as it is made.)
Status check_no_links(FileSystem& real, const EngineRequest& req, const PackageContents& p);

// Every existing file the package changes must open for writing (a read-only flag is what the run
// clears anyway), and every folder a new file goes into must take one: a scratch file made and
// removed through the journal shows it. The first refusal comes back with its kind. A file
// another program holds (the running game) is refused here, before anything changes, once the
// file system has waited for it a few seconds.
Status check_write_access(FileSystem& real, FileSystem& journal, const EngineRequest& req, const PackageContents& p);

}  // namespace mv
