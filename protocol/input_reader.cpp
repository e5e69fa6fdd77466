#include "protocol/input_reader.h"

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "protocol/io.h"
#include "strong/search_watch.h"

namespace mavik {

namespace {

// A line longer than this is no stop line; only its first bytes are kept.
constexpr std::size_t kept_line_bytes = 32;
constexpr std::size_t read_bytes = 4096;
// The reader's stack: it holds one read buffer.
constexpr std::size_t reader_stack_bytes = std::size_t{256} << 10;

long read_some(int fd, char* buffer, std::size_t bytes) {
#if defined(_WIN32)
    return _read(fd, buffer, static_cast<unsigned>(bytes));
#else
    for (;;) {
        const ssize_t n = ::read(fd, buffer, bytes);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
#endif
}

bool blank(const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
        if (!is_white_space(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

}  // namespace

// The queue between the reader thread and the command loop, and the stream
// buffer the loop reads through. The loop's thread owns the get area
// (chunk); everything else is shared under `lock`.
struct reader_state : std::streambuf {
    int fd = 0;
#if defined(_WIN32)
    std::thread thread;
#else
    pthread_t thread{};
#endif
    std::mutex lock;
    std::condition_variable ready;
    std::string queued;  // read, not yet handed to the stream
    bool ended = false;  // end of input or a read error
    bool thinking = false;
    std::string line;  // the first bytes of the line being read
    bool line_long = false;
    std::string chunk;       // the get area
    char last_taken = '\n';  // the last byte of the chunk before this one

    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::unique_lock<std::mutex> held(lock);
        if (!chunk.empty()) last_taken = chunk.back();
        ready.wait(held, [&] { return !queued.empty() || ended; });
        if (queued.empty()) return traits_type::eof();
        chunk.swap(queued);
        queued.clear();
        setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
        return traits_type::to_int_type(*gptr());
    }

    void take(const char* bytes, std::size_t n) {
        queued.append(bytes, n);
        for (std::size_t i = 0; i < n; ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                if (thinking && !line_long &&
                    is_stop_line(line.data(), line.data() + line.size(), true))
                    strong::request_search_stop();
                line.clear();
                line_long = false;
            } else if (line.size() < kept_line_bytes) {
                line.push_back(c);
            } else {
                line_long = true;
            }
        }
    }

    void run() {
        char buffer[read_bytes];
        for (;;) {
            const long n = read_some(fd, buffer, sizeof buffer);
            std::lock_guard<std::mutex> held(lock);
            if (n <= 0) {
                ended = true;
                ready.notify_all();
                return;
            }
            take(buffer, static_cast<std::size_t>(n));
            ready.notify_all();
        }
    }

    // The queued yxstop lines that follow the command just read, before
    // any other command.
    void begin() {
        std::lock_guard<std::mutex> held(lock);
        thinking = true;
        const std::string unread = std::string(gptr(), egptr()) + queued;
        const char before = gptr() > eback() ? gptr()[-1] : last_taken;
        std::size_t i = 0;
        if (before != '\n') {
            // The rest of the command's own line.
            const std::size_t end = unread.find('\n');
            if (end == std::string::npos) return;
            i = end + 1;
        }
        while (i < unread.size()) {
            const std::size_t end = unread.find('\n', i);
            if (end == std::string::npos) return;
            const char* first = unread.data() + i;
            const char* last = unread.data() + end;
            i = end + 1;
            if (blank(first, last)) continue;
            if (!is_stop_line(first, last, false)) return;
            strong::request_search_stop();
        }
    }

    void finish() {
        std::lock_guard<std::mutex> held(lock);
        thinking = false;
    }

#if defined(_WIN32)
    bool start() {
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    void join() { thread.join(); }
    void detach() { thread.detach(); }
#else
    static void* entry(void* self) {
        static_cast<reader_state*>(self)->run();
        return nullptr;
    }
    // A small stack of its own: the reader must not take the room the
    // engine thread's stack needs under an address-space limit.
    bool start() {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        const bool started = pthread_attr_setstacksize(&attributes, reader_stack_bytes) == 0 &&
                             pthread_create(&thread, &attributes, entry, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
    }
    void join() { pthread_join(thread, nullptr); }
    void detach() { pthread_detach(thread); }
#endif
};

namespace {

reader_state* active_reader = nullptr;

// Readers still blocked in a read when their owners went: kept, with their
// threads, for the end of the process.
std::vector<reader_state*>& left_readers() {
    static std::vector<reader_state*>* const left = new std::vector<reader_state*>;
    return *left;
}

}  // namespace

bool is_stop_line(const char* begin, const char* end, bool with_end) {
    while (begin != end && is_white_space(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end != begin && is_white_space(static_cast<unsigned char>(end[-1])))
        --end;
    const std::string word(begin, end);
    return word == "yxstop" || (with_end && (word == "END" || word == "end"));
}

input_reader::input_reader(int fd) : state_(new reader_state) {
    state_->fd = fd;
    if (!state_->start()) {
        delete state_;
        state_ = nullptr;
        return;
    }
    stream_ = std::make_unique<std::istream>(state_);
    active_reader = state_;
}

input_reader::~input_reader() {
    if (state_ == nullptr) return;
    if (active_reader == state_) active_reader = nullptr;
    bool ended = false;
    {
        std::lock_guard<std::mutex> held(state_->lock);
        ended = state_->ended;
    }
    stream_.reset();
    if (ended) {
        state_->join();
        delete state_;
    } else {
        state_->detach();
        left_readers().push_back(state_);
    }
}

std::istream& input_reader::stream() { return *stream_; }

void begin_thinking() {
    strong::clear_search_stop();
    if (active_reader != nullptr) active_reader->begin();
}

void end_thinking() {
    if (active_reader != nullptr) active_reader->finish();
}

}  // namespace mavik
