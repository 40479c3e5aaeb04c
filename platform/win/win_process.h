#pragma once
// Starting programs as a Windows program does, without ever going through a shell.

#include <cstddef>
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

// The longest command line Windows starts a program with: 32,767 UTF-16 units with the
// terminating NUL.
inline constexpr std::size_t kMaxCommandLine = 32767;

// Starts the program named by the command line's first word (backslashes taken as
// separators; a name without a '/' is looked up in PATH) with the remaining words as its
// arguments. The program runs in its own session with the standard streams of the host and
// no other open files. As on Windows, where the handles are closed at once, the host keeps
// nothing of it: it is started detached (not the host's child), so it costs the host no
// descriptor, no thread and no zombie however long it runs. False with a message when the
// line is empty, longer than kMaxCommandLine allows (refused before it is split) or the program
// cannot be started. *pid, when given, receives its process id.
bool CreateProcessW(const std::string& cmdline, std::string* error, int* pid = nullptr);

// "open" through the shell: an existing executable file is started as a program without
// arguments; anything else (a URL, a document) is handed to xdg-open. False with a message
// when nothing could be started. Programs are started detached, as above. With laterFailure,
// xdg-open is the host's child instead, watched by one thread of the host's without a
// descriptor of its own; when it later ends with a failure (no program for the target, a
// missing file), laterFailure is called with a message, on that thread. Past a few dozen
// running at once, further ones are started detached and their failures go unreported.
bool ShellExecuteW_Open(const std::string& target, std::string* error,
                        std::function<void(const std::string& message)> laterFailure = {});

// How many more descriptors (files, pipes) the host may open now: the soft limit less those
// open. For code that cannot bear running out halfway, such as the browser engine, which
// ends the program when it does.
std::size_t DescriptorsLeft();

}  // namespace win
