// The live path end to end: a loopback KISS server of its own sends a generated capture at
// once to `nimbra-cli --live ... --once` (frame lines to /dev/null); reports frames per second
// from the connection to the program's exit, and its peak memory.
// Usage: live_bench [FRAMES...]   (default: 50000 360000)
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_generator.h"

namespace {

// Port 0 is left in the address, so the system picks a free loopback port; getsockname reads it
// back into port. The function returns -1 if bind or listen fails, and the backlog of 1 is enough
// for the single client.
int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 1) != 0) return -1;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

void RunOne(long frames) {
    int port = 0;
    const int listener = Listen(port);
    // The process id in the folder name keeps benches that run side by side apart.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("nimbra-live-bench-" + std::to_string(getpid())))
            .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The capture is served from a file: a child forked while this process held it in memory
    // would count it in its own peak.
    const std::string served = dir + "/served.kss";
    {
        std::ofstream out(served, std::ios::binary);
        // The capture lives only inside this block, so its memory is freed before the fork.
        const auto capture = nimbra::gen::GenerateCapture(nimbra::CaptureKind::Kiss, frames, 3);
        out.write(capture.bytes.data(), static_cast<std::streamsize>(capture.bytes.size()));
    }
    malloc_trim(0);
    // Output still in the buffer is written now, so the forked child cannot print it a second
    // time.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child works inside dir, so the relative rec.kss is created there; a failed chdir
        // exits with 126, and a failed exec exits with 127.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        const std::string server = "127.0.0.1:" + std::to_string(port);
        execl(NIMBRA_CLI, NIMBRA_CLI, "--live", server.c_str(), "--once", "--record", "rec.kss",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The call blocks until the child connects, and the clock starts only after that, so the
    // program's startup is not timed.
    const int client = ::accept(listener, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(served, std::ios::binary);
    std::vector<char> piece(1 << 20);
    // The file is sent in 1 MiB pieces until end of file, or until a send fails.
    for (bool open = true; open && in.read(piece.data(), static_cast<std::streamsize>(piece.size()))
                                          .gcount() > 0;) {
        const auto size = static_cast<std::size_t>(in.gcount());
        for (std::size_t at = 0; at < size;) {
            // A send may write only part of a piece, so `at` moves on by what was sent.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
            const ssize_t n = ::send(client, piece.data() + at, size - at, MSG_NOSIGNAL);
            if (n <= 0) {
                open = false;
                break;
            }
            at += static_cast<std::size_t>(n);
        }
    }
    ::close(client);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(listener);
    const auto recorded = std::filesystem::file_size(dir + "/rec.kss");
    std::filesystem::remove_all(dir);
    // CPU time is the child's user time plus its system time.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Rates are based on the number of frames generated, not on a count from the child.
    const auto received = static_cast<double>(frames);
    std::printf(
        "%8ld frames  %7.3f s  %9.0f frames/s  (%9.0f per CPU second)  peak %6ld MiB  "
        "recording %zu bytes  exit %d\n",
        frames, seconds, received / seconds, received / cpu, usage.ru_maxrss / 1024,
        static_cast<std::size_t>(recorded), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {50000, 360000};
    for (long frames : sizes)
        RunOne(frames);
    return 0;
}
