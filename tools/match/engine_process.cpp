/*
 * Drives child processes through pipes from a loop in the caller. start_engine spawns the child
 * and records its pid and three non-blocking descriptors; send_text and take_line then touch only
 * the string buffers, while pump moves bytes between those buffers and the pipes. A descriptor of
 * -1 marks a closed pipe. end_engine comes last: it drains output, kills the group, reaps the pid
 * and sets ended, after which ending_text can describe the status.
 */
#include "tools/match/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

extern char** environ;

namespace mavik::match {

namespace {

constexpr std::size_t error_tail_bytes = 400;

// Close-on-exec keeps engines started later from inheriting these ends; a stray copy of a write
// end would stop its reader from seeing end of file.
bool make_pipe(int fds[2]) {
    if (::pipe(fds) != 0) return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

// Storing -1 makes a second call do nothing, so a descriptor number reused since then is not
// closed by mistake.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// True once the engine has ended; it stays unreaped (its process group
// stays reserved) until reap.
bool has_ended(const engine_process& engine) {
    siginfo_t info{};
    int result = 0;
    do {
        // With WNOHANG and no ended child, waitid returns 0 and si_pid stays zero, hence the
        // zeroed info and the pid comparison. A failed call counts as ended, so a wait loop does
        // not run on for a child that cannot be waited for.
        result = ::waitid(P_PID, static_cast<id_t>(engine.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    return result < 0 || info.si_pid == engine.pid;
}

void reap(engine_process& engine) {
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    do {
        done = ::wait4(engine.pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    // Set even when wait4 fails, so end_engine does not signal this pid again; once reaped, the
    // number may belong to another process.
    engine.ended = true;
    if (done != engine.pid) return;
    engine.wait_status = status;
    // ru_maxrss counts kibibytes on Linux.
    if (usage.ru_maxrss > engine.peak_kib) engine.peak_kib = usage.ru_maxrss;
}

}  // namespace

// A steady clock, so deadlines hold when the wall clock is changed; only differences between two
// readings mean anything.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool start_engine(engine_process& engine, const std::string& command, std::string& error) {
    ::signal(SIGPIPE, SIG_IGN);
    // Overwrites the old record without closing descriptors or reaping a child, so a running
    // engine must go through end_engine first.
    engine = engine_process{};
    engine.command = command;
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    if (!make_pipe(in_pipe)) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (!make_pipe(out_pipe)) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (!make_pipe(err_pipe)) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]})
            ::close(fd);
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that killing it reaches whatever it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // exec replaces the shell with the engine, so pid, exit status and memory figures are the
    // engine's own.
    const std::string shell_line = "exec " + command;
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(shell_line.c_str()), nullptr};
    const int spawned = ::posix_spawn(&engine.pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The child's ends were closed in the parent just above; a write end kept here would prevent
    // end of file on output.
    engine.in_fd = in_pipe[1];
    engine.out_fd = out_pipe[0];
    engine.err_fd = err_pipe[0];
    for (int fd : {engine.in_fd, engine.out_fd, engine.err_fd})
        set_nonblocking(fd);
    if (spawned != 0) {
        engine.pid = -1;
        engine.ended = true;
        for (int* fd : {&engine.in_fd, &engine.out_fd, &engine.err_fd})
            close_fd(*fd);
        // posix_spawn returns the error number. A missing engine program is not caught here: the
        // shell starts, then exits with status 127.
        error = "cannot start /bin/sh: " + std::string(std::strerror(spawned));
        return false;
    }
    return true;
}

// Nothing is written until pump runs. The text goes out as given, so the caller supplies line
// feeds; once the input is closed it is dropped.
void send_text(engine_process& engine, const std::string& text) {
    if (engine.in_fd >= 0) engine.to_write += text;
}

// With "OK\n12,7\n3" buffered, two calls give "OK" and "12,7", and "3" waits for its line feed. A
// carriage return stays in the line.
std::optional<std::string> take_line(engine_process& engine) {
    const std::size_t end = engine.from_engine.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = engine.from_engine.substr(0, end);
    engine.from_engine.erase(0, end + 1);
    return line;
}

// A last fragment without a line feed does not hold this back, and take_line does not return it.
bool output_closed(const engine_process& engine) {
    return engine.out_fd < 0 && engine.from_engine.find('\n') == std::string::npos;
}

void pump(const std::vector<engine_process*>& engines, int64_t wait_ms) {
    std::vector<pollfd> fds;
    // Runs parallel to fds. Pointing at the descriptor field itself lets close_fd store -1 in the
    // engine and tells which pipe is ready.
    std::vector<std::pair<engine_process*, int*>> owners;
    for (engine_process* engine : engines) {
        if (engine->in_fd >= 0 && !engine->to_write.empty()) {
            fds.push_back(pollfd{engine->in_fd, POLLOUT, 0});
            owners.emplace_back(engine, &engine->in_fd);
        }
        for (int* fd : {&engine->out_fd, &engine->err_fd}) {
            if (*fd < 0) continue;
            fds.push_back(pollfd{*fd, POLLIN, 0});
            owners.emplace_back(engine, fd);
        }
    }
    if (fds.empty()) {
        if (wait_ms > 0) ::usleep(static_cast<useconds_t>(std::min<int64_t>(wait_ms, 100) * 1000));
        return;
    }
    // A negative timeout would make poll wait without limit, so an overdue wait becomes 0.
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(wait_ms, 0)));
    if (ready <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        engine_process& engine = *owners[i].first;
        int& fd = *owners[i].second;
        if (&fd == &engine.in_fd) {
            // The pipe may take only part: if 6 of 10 bytes go, the other 4 stay queued for the
            // next call. SIGPIPE is ignored in start_engine, so a closed reader shows up as an
            // error here.
            const ssize_t n = ::write(fd, engine.to_write.data(), engine.to_write.size());
            if (n > 0) {
                engine.to_write.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // The engine reads no more; what it wrote is still read.
                engine.to_write.clear();
                close_fd(fd);
            }
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (&fd == &engine.out_fd) {
                engine.from_engine.append(buffer, static_cast<std::size_t>(n));
            } else {
                engine.error_tail.append(buffer, static_cast<std::size_t>(n));
                // Keeps the newest bytes: 380 held plus 100 read makes 480, so the first 80 go.
                if (engine.error_tail.size() > error_tail_bytes) {
                    engine.error_tail.erase(0, engine.error_tail.size() - error_tail_bytes);
                }
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            close_fd(fd);
        }
    }
}

void sample_memory(engine_process& engine) {
    if (engine.ended || engine.pid <= 0) return;
    std::ifstream status("/proc/" + std::to_string(engine.pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            int64_t kib = 0;
            if (status >> kib && kib > engine.peak_kib) engine.peak_kib = kib;
            return;
        }
        // Skips the rest of a line whose key does not match, so the next read starts at a key.
        status.ignore(1 << 20, '\n');
    }
}

void end_engine(engine_process& engine, int64_t wait_ms) {
    // Closing the input first gives the engine end of file, a cue to finish by itself.
    close_fd(engine.in_fd);
    engine.to_write.clear();
    if (!engine.ended && engine.pid > 0) {
        const int64_t give_up = now_ms() + wait_ms;
        while (!has_ended(engine) && now_ms() < give_up) {
            // Reading on while waiting keeps an engine from blocking on a full output pipe and so
            // missing the deadline.
            pump({&engine}, 20);
            if (engine.out_fd < 0 && engine.err_fd < 0) ::usleep(10000);
        }
        // Asked again after the loop, so an engine that ended right at the deadline still counts
        // as ending by itself.
        engine.exited_by_itself = has_ended(engine);
        // The whole group, before the engine is reaped: whatever it started
        // may outlive it.
        ::kill(-engine.pid, SIGKILL);
        reap(engine);
    }
    // Output still in the pipes is discarded; lines already in from_engine can still be taken.
    close_fd(engine.out_fd);
    close_fd(engine.err_fd);
}

std::string ending_text(const engine_process& engine) {
    if (!engine.ended) return "is still running";
    if (WIFEXITED(engine.wait_status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(engine.wait_status));
    }
    if (WIFSIGNALED(engine.wait_status)) {
        return "was killed by signal " + std::to_string(WTERMSIG(engine.wait_status));
    }
    return "ended";
}

}  // namespace mavik::match
