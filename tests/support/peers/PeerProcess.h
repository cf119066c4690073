#pragma once
// Test peers in Python (the scripts beside this header) run as child processes of the test.

#include <string>
#include <vector>

namespace lark::testing {

// Runs a program to its end; its exit status, or -1 when it could not run. Its standard error
// is passed on to the test's. One that has not ended after the test's event wait is killed, and
// the test fails.
int runProgram(const std::vector<std::string>& arguments);

// Runs one of the peer scripts with python3 (the peers folder and the interpreter are the build's).
int runPeerScript(const std::string& script, const std::vector<std::string>& arguments);

// A peer script that serves until it is told to stop: started with a pipe on its standard input
// and one on its standard output, whose first line "PORT <n>" gives the port it listens on.
// The destructor ends it; should the test die first, the closed pipe ends it too.
// The lines of a peer's log, each split at its tabs; missing files read as no lines.
std::vector<std::vector<std::string>> readPeerLog(const std::string& path);
// Decodes a base64 field of a peer's log.
std::string decodePeerBase64(const std::string& text);

class PeerProcess {
public:
    PeerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // 0 when the peer did not start or reported no port.
    int port() const { return m_port; }

private:
    std::string m_script;
    int m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};

} // namespace lark::testing
