// FolderLoader: the scene component that carries the catalogue's load list.
//
// The authoring tool gathers `filePaths` from `folderPath` when the scene is saved; at run
// time only the list is read, so the catalogue order is exactly the authored list order.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

class FolderLoader : public engine::Cloneable<FolderLoader, engine::Behaviour> {
 public:
  // The folder the list was gathered from when authored; not read at run time.
  std::string folderPath;
  // Resource paths (relative to the content folder, without extension) of every item
  // asset, in catalogue order.
  std::vector<std::string> filePaths;
};
