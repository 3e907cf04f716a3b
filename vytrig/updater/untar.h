// Unpacks a downloaded test-suite archive (gzip-compressed tar) into a
// folder. The archive is read with libarchive; files and folders are made
// here, each through descriptors opened without following links, so that
// no entry can reach outside the one folder it may fill. Nothing in the
// archive is run. Stateless; safe from any thread for distinct folders.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::updater {

// Unpacks `src` into `dst`. Every entry must be the folder `within` (a
// plain folder name) or lie below it; an absolute name, a name with a ".."
// part, a name outside `within`, or a link whose target lies outside it
// fails the extraction before anything is written for that entry. Regular
// files are written with their permission bits (under the file-creation
// mask) into folders that must exist already; folders are made with their
// missing parents, mode 0755; links and other kinds are skipped. What was
// written before a failure stays: the caller unpacks into a fresh folder.
base::Status Untar(const std::string& dst, const std::string& src, const std::string& within);

}  // namespace vytrig::updater
