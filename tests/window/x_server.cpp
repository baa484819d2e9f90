// Xvfb as a child of the test: it chooses a free display and names it through -displayfd, so two
// suites on one machine never race for a number.
#include "tests/window/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/window/kestrel_process.h"

extern char** environ;

namespace window_testing {
namespace {

using namespace std::chrono_literals;

constexpr int startTimeoutMilliseconds = 10'000;

// The display number that the server writes once it takes connections, or -1.
int readDisplayNumber(int descriptor) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd ready{descriptor, POLLIN, 0};
        if (::poll(&ready, 1, startTimeoutMilliseconds) <= 0) return -1;
        char buffer[16];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) return -1;  // the server ended before it was ready
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return std::atoi(text.c_str());
}

std::filesystem::path socketOf(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// The server's listening socket, to tell it from one that another server makes later.
std::optional<ino_t> socketIdentity(int number) {
    struct stat status {};
    if (::stat(socketOf(number).c_str(), &status) != 0) return std::nullopt;
    return status.st_ino;
}

}  // namespace

XServerProcess::~XServerProcess() {
    if (server > 0) kill(SIGTERM);
}

bool XServerProcess::start() {
    // The writing end stays open across the exec: the server writes its display number there.
    int ends[2];
    if (pipe(ends) != 0) {
        failure = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int quiet : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, quiet, "/dev/null", O_RDWR, 0);
    std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                       "1600x1200x24", "-r", "-noreset", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        server = -1;
        failure = std::string("Xvfb: ") + std::strerror(spawned);
        return false;
    }
    number = readDisplayNumber(ends[0]);
    close(ends[0]);
    if (number < 0) {
        kill(SIGKILL);
        failure = "Xvfb named no display within " + std::to_string(startTimeoutMilliseconds / 1000) + " s";
        return false;
    }
    name = std::string(":").append(std::to_string(number));
    socket = socketIdentity(number);
    return true;
}

void XServerProcess::signal(int signal) const {
    if (server > 0) ::kill(server, signal);
}

void XServerProcess::kill(int signal) {
    if (server <= 0) return;
    ::kill(server, SIGCONT);  // a stopped server would take the signal only when it goes on
    ::kill(server, signal);
    int status = 0;
    if (!waitUntil([&] { return waitpid(server, &status, WNOHANG) == server; }, 5s)) {
        ::kill(server, SIGKILL);
        waitpid(server, &status, 0);
    }
    // A server killed outright leaves its socket file behind.
    if (socket && socketIdentity(number) == socket) {
        std::error_code ignored;
        std::filesystem::remove(socketOf(number), ignored);
    }
    server = -1;
}

}  // namespace window_testing
