#pragma once

#include "foundation/globals.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace zul {

// A settings store that no setting of the user's reaches, for the tools that show or measure the
// program's pieces: construction moves every path of the program (settings roots, program and
// runtime folders, HOME, XDG folders) into a new temporary folder, removed again at the end.
// Construct it before the application object, so that Qt sees the moved runtime folder too.
class TSandboxedStore {
 public:
  TSandboxedStore();
  ~TSandboxedStore();  // Globals is null again

  // Opens the user root of the store there as Globals; false with error when it cannot.
  bool Open(std::string& error);

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TGlobals> globals_;
};

}  // namespace zul
