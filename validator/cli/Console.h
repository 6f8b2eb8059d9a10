// What the command-line validator needs of its console and process, one implementation per
// platform: native arguments, terminal detection, path text and the Ctrl+C stop request.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::cli {

// Sets up the standard streams (UTF-8 console output on Windows). Call once, first.
void PrepareConsole();

// The program's arguments after its own name, in the system's native path encoding, so that
// any folder name the system accepts can be given.
std::vector<std::filesystem::path> NativeArguments(int argc, char** argv);

// True when standard error is an interactive terminal (where a live progress line belongs).
bool StandardErrorIsTerminal();
// Width of the terminal behind standard error in characters; 80 when it cannot be told.
int StandardErrorColumns();

// The path as bytes for the console: the native bytes on POSIX, UTF-8 on Windows.
std::string DisplayText(const std::filesystem::path& path);

// Puts the whole process at the lowest priority for the disk and the processor, so that its reading
// keeps out of everybody else's way (Linux: the idle I/O class and nice 19; Windows: the background
// mode). Call before any thread is started: threads inherit it. Returns why it could not, or nothing.
std::string EnterIdlePriority();

// From now on Ctrl+C (and a termination request) only raises the stop request, which
// StopSignalled() reads; a second Ctrl+C ends the program the usual way.
void InstallStopHandler();
bool StopSignalled();
// The signal that asked for the stop first (SIGINT for Ctrl+C, SIGTERM), 0 while none did.
int StopSignal();

} // namespace qvx::cli
