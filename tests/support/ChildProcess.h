// ChildProcess.h - starting programs from tests: argument vectors (never a shell), output read
// line by line with time limits, and an end that is always waited for.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace child_process {

using Clock = std::chrono::steady_clock;

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// A child process with its stdout and stderr on one pipe (or in a file, or on /dev/null), killed when
// this goes away.
class Child {
public:
    // `extraEnv` entries ("NAME=value") override the environment; `passFd` is kept open in the child.
    // Without captureStdout the output goes to `outputFile`, or nowhere when that is empty.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               bool captureStdout = true, int passFd = -1, const std::string& outputFile = "") {
        int fds[2] = {-1, -1};
        if (captureStdout && ::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (captureStdout) {
            posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
            posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
        } else if (!outputFile.empty()) {
            posix_spawn_file_actions_addopen(&fa, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&fa, 1, 2);
        } else {
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        }
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&fa, passFd, passFd);   // clears CLOEXEC
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            bool overridden = false;
            for (auto& x : extraEnv)
                if (kv.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) overridden = true;
            if (!overridden) env.push_back(kv);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int rc = posix_spawnp(&pid_, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (captureStdout) {
            ::close(fds[1]);
            out_ = fds[0];
        }
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    ~Child() {
        stop(SIGKILL, 2.0);
        if (out_ >= 0) ::close(out_);
    }

    // The next line of output that satisfies `want`, or nothing once `seconds` have passed.
    template <class F>
    std::optional<std::string> waitLine(F want, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::size_t nl;
            while ((nl = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                seen_ += line + "\n";
                if (want(line)) return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || out_ < 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Everything the program printed so far (for failure messages).
    const std::string& seen() const { return seen_; }

    // Sends `sig` without waiting (SIGUSR1 for the game's state dump, say).
    bool signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

    // True once the program has ended (it is reaped then; stop() has nothing left to wait for).
    bool ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

    // Sends `sig` and waits up to `seconds` for the exit; SIGKILL after that. The exit status.
    std::optional<int> stop(int sig, double seconds) {
        if (pid_ <= 0) return std::nullopt;
        ::kill(pid_, sig);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_, seen_;
};

// Runs a short command to its end and returns its stdout; nothing when it failed or printed nothing
// new for `seconds` (generous: on a loaded machine even xprop may wait a while for the CPU).
inline std::optional<std::string> run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               double seconds = 30) {
    Child c;
    if (!c.start(args, env)) return std::nullopt;
    std::string out;
    while (auto line = c.waitLine([](const std::string&) { return true; }, seconds)) out += *line + "\n";
    if (c.stop(0, seconds) != 0) return std::nullopt;
    return out;
}

}  // namespace child_process
