/*
 * Starts the Python peers and other programs as children with fork and execv, and waits for them
 * with a limit: waitFor watches a pidfd until kEventWait runs out, then kills the child and fails
 * the test. A PeerProcess holds a pipe on the peer's standard input for its whole life and reads
 * the port from the peer's first output line; its destructor closes that pipe, sends SIGTERM and
 * waits. readPeerLog and decodePeerBase64 turn the peers' tab-separated logs back into fields.
 */
#include "PeerProcess.h"

#include "StepUntil.h"

#include "services/CryptoBase64.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lark::testing {

namespace {

std::vector<std::string> peerCommand(const std::string& script, const std::vector<std::string>& arguments)
{
    // execv does not search PATH, so the interpreter and the script are given as full paths from
    // the build.
    std::vector<std::string> command = { LARK_TEST_PYTHON, std::string(LARK_TEST_PEERS_DIR) + "/" + script };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Replaces the child with the program; never returns.
[[noreturn]] void execute(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // _exit rather than exit keeps the child from running the parent's exit handlers or flushing
    // its copied stdio buffers; 127 is the status waitFor then reports for a program that could
    // not start.
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for the child to end, for the test's event wait at most: one still running then is killed,
// and the test fails naming it. Its exit status, or -1.
int waitFor(int pid, const std::string& what)
{
    bool ended = true;
    // Through syscall: this libc's header declares pidfd_open without C linkage.
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        ended = pollUntil(handle, POLLIN, std::chrono::steady_clock::now() + kEventWait);
        close(handle);
    }
    if (!ended) {
        ADD_FAILURE() << what << " did not end within " << kEventWait.count() << " s";
        kill(pid, SIGKILL);
    }
    int status = 0;
    // Also reaps a child that was just killed; the wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child that was killed here, or ended by any signal, reports -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& a : arguments)
        line += (line.empty() ? "" : " ") + a;
    return line;
}

} // namespace

std::vector<std::vector<std::string>> readPeerLog(const std::string& path)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream log(path);
    std::string line;
    // A missing file leaves the stream failed, so there are no lines. Splitting at '\t' drops a
    // trailing empty field ("a\t" gives one field), which is why callers resize.
    while (std::getline(log, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        lines.push_back(std::move(fields));
    }
    return lines;
}

std::string decodePeerBase64(const std::string& text)
{
    std::vector<char> out(static_cast<size_t>(Base64decode_len(text.c_str())) + 1);
    const int length = Base64decode(out.data(), text.c_str());
    return std::string(out.data(), static_cast<size_t>(length));
}

int runProgram(const std::vector<std::string>& arguments)
{
    const int pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        execute(arguments);
    return waitFor(pid, commandLine(arguments));
}

int runPeerScript(const std::string& script, const std::vector<std::string>& arguments)
{
    return runProgram(peerCommand(script, arguments));
}

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& arguments)
    : m_script(script)
{
    int input[2];
    int output[2];
    // O_CLOEXEC keeps these ends out of other programs the test starts; dup2 in the child does not
    // carry the flag onto descriptors 0 and 1, so the peer keeps those across execv.
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    const std::vector<std::string> command = peerCommand(script, arguments);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execute(command);
    }
    close(input[0]);
    close(output[1]);
    // The write end is held and never written; the peer sees end of file on its standard input
    // when it closes, in the destructor or when the test process dies.
    m_input = input[1];
    // fork failed: the port stays 0 and the destructor only closes m_input.
    if (m_pid < 0) {
        close(output[0]);
        return;
    }
    // The peer prints its port as soon as it listens; a peer that cannot start closes the pipe.
    std::string line;
    char c;
    pollfd waiting = { output[0], POLLIN, 0 };
    // Reads one byte at a time so nothing past the first line is consumed; each poll waits up to
    // 30 s, and a read that returns 0 (the peer exited) ends the loop.
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, 30000) == 1) {
        if (read(output[0], &c, 1) != 1)
            break;
        line += c;
    }
    close(output[0]);
    // "PORT 8080\n" gives 8080, atoi stopping at the newline; any other first line leaves the port
    // at 0.
    if (line.compare(0, 5, "PORT ") == 0)
        m_port = std::atoi(line.c_str() + 5);
}

PeerProcess::~PeerProcess()
{
    // Closing standard input before SIGTERM lets a peer that stops at end of input end either way.
    if (m_input >= 0)
        close(m_input);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitFor(m_pid, "the peer " + m_script + ", told to stop,");
    }
}

} // namespace lark::testing
