#include "app/program_entry.h"

#include "platform/daemon.h"

int main(int argc, char** argv) {
  // First of all: a stop signal that comes while the service is still starting then waits for
  // the stop thread instead of ending the process without its last log line.
  if (zul::ModeFromArguments(argc, argv) == zul::ProgramMode::Service) zul::BlockStopSignals();
  return zul::RunProgram(argc, argv);
}
