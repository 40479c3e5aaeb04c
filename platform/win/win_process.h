#pragma once
// Starting programs as a Windows program does, without ever going through a shell.

#include <functional>
#include <string>
#include <vector>

namespace win {

// Splits a command line by the Windows C runtime's rules. The program name ends at the first
// blank or tab outside quotes; quotes in it only toggle and backslashes are literal. Leading
// blanks before the program name are skipped, as CreateProcess skips them. In the arguments:
// 2n backslashes and a quote give n backslashes and toggle quoting; 2n+1 backslashes and a
// quote give n backslashes and a literal quote; other backslashes are literal; "" inside
// quotes is a literal quote and quoting goes on. An empty line gives no words.
std::vector<std::string> SplitCommandLineWindows(const std::string& cmdline);

// Starts the program named by the command line's first word (backslashes taken as
// separators; a name without a '/' is looked up in PATH) with the remaining words as its
// arguments. The program runs in its own session with the standard streams of the host and
// no other open files; it is not waited for, but one thread of the host's reaps every child
// started here when it ends, so no zombie is left (it waits on those processes only, which
// leaves QProcess's children alone). False with a message when the line is empty or the
// program cannot be started. *pid, when given, receives the child's process id.
bool CreateProcessW(const std::string& cmdline, std::string* error, int* pid = nullptr);

// "open" through the shell: an existing executable file is started as a program without
// arguments; anything else (a URL, a document) is handed to xdg-open. False with a message
// when nothing could be started. xdg-open is not waited for; when it later ends with a
// failure (no program for the target, a missing file), laterFailure, when given, is called
// with a message, on the reaping thread.
bool ShellExecuteW_Open(const std::string& target, std::string* error,
                        std::function<void(const std::string& message)> laterFailure = {});

}  // namespace win
