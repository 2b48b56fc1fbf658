// The viewer process: starting it by name and waiting until it is ready for input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t waitFailed = 4294967295u;
constexpr uint32_t waitTimedOut = 258;

// The folder of the running program, with its trailing "/".
std::string ownProgramFolder();
// The program `name` in `ownFolder` when it is there, else the first on PATH; "" when none.
std::string findProgram(const std::string& name, const std::string& ownFolder);
// Starts `program` with `args` (argv[1] on); it inherits only standard input, output
// and error. Returns its process id, 0 when it could not be started.
pid_t startProcess(const std::string& program, const std::vector<std::string>& args);
// Reaps child `pid` as soon as it ends, so that no zombie is left while the starter
// runs on (SIGCHLD handler that waits for the registered children only).
void reapWhenEnded(pid_t pid);
// The exit code of a child given to reapWhenEnded once it ended (128 + the signal that
// ended it); -1 while it runs.
int childExitCode(pid_t pid);
// Whether some viewer accepts connections on pipe `pipeName` now.
bool pipeServed(const std::string& pipeName);
// The process serving the pipe (the one listening on its socket), 0 when none.
pid_t pipeServerPid(const std::string& pipeName);
// Waits until the viewer `pid` accepts connections on its pipe `pipeName`:
// 0 ready, waitTimedOut, or waitFailed (no such process, or it ended).
uint32_t viewerInputIdle(pid_t pid, const std::string& pipeName, int timeoutMs);
