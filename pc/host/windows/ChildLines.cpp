// Several lines on Windows: this program started once per line with CreateProcessW, each child's
// standard output and error on pipes of their own. A thread per pipe reads it (a pipe read waits,
// and one child's silence must hold up no other), and hands what came to the calling thread, which
// passes it on line by line. The children share this console and its process group: a Ctrl-C or a
// Ctrl-Break reaches each of them from the console itself, and this process only lives on meanwhile
// to pass on what they still say. They are in a job object that kills them when its one handle,
// this process's, is closed: however this process ends, its lines end with it.
#include "pc/host/ChildLines.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "pc/host/windows/CommandLine.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

constexpr int kNotStarted = 127;
constexpr int kInterrupted = 130;  // as a line stopped by Ctrl-C ends on its own
constexpr int kWorst = 255;

// A child's exit code as a POSIX one: a status of the system's (ended by the console's Ctrl-C, a
// crash) is beyond 255 and would come out negative.
int exitCodeOf(DWORD code) {
    if (code <= 255) return static_cast<int>(code);
    return code == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) ? kInterrupted : kWorst;
}

struct Chunk {
    std::size_t stream;
    std::string bytes;  // empty: the stream has ended
};

class ChunkQueue {
public:
    void push(Chunk chunk) {
        {
            std::lock_guard lock(mutex_);
            chunks_.push_back(std::move(chunk));
        }
        ready_.notify_one();
    }
    Chunk pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !chunks_.empty(); });
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        return chunk;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> chunks_;
};

struct Stream {
    std::size_t child;
    bool error;
    HANDLE read;
    std::string pending;
};

// The children have the event from the console too: this process waits for them to end.
BOOL WINAPI outlastBreaks(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

std::wstring ownProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The job the children go into: closed with this process, it takes them along.
HANDLE jobForChildren() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

// Starts one child with its output and error on `out` and `err` (made inheritable for it alone),
// in `job` before it runs a single instruction.
HANDLE startChild(const std::wstring& program, const std::vector<std::string>& arguments, HANDLE out, HANDLE err,
                  HANDLE job) {
    std::vector<std::wstring> wide;
    for (const std::string& a : arguments) wide.push_back(wideFromUtf8(a));
    std::wstring line = commandLine(wide);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                        nullptr, &startup, &process);
    if (!started) return nullptr;
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace

std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output,
                               const ChildEnded& ended) {
    SetConsoleCtrlHandler(outlastBreaks, TRUE);
    const std::wstring program = ownProgram();
    // Never closed before the end: its handle going is what ends the children with this process.
    static const HANDLE job = jobForChildren();
    std::vector<HANDLE> processes(arguments.size(), nullptr);
    std::vector<Stream> streams;
    // One child at a time, so that no child inherits another's pipe ends and holds them open.
    for (std::size_t child = 0; child < arguments.size() && !program.empty(); ++child) {
        HANDLE outRead, outWrite, errRead, errWrite;
        if (!CreatePipe(&outRead, &outWrite, nullptr, 0)) continue;
        if (!CreatePipe(&errRead, &errWrite, nullptr, 0)) {
            CloseHandle(outRead);
            CloseHandle(outWrite);
            continue;
        }
        processes[child] = startChild(program, arguments[child], outWrite, errWrite, job);
        // With the child gone or never started the pipes end at once: their reads see the end.
        CloseHandle(outWrite);
        CloseHandle(errWrite);
        streams.push_back({child, false, outRead, {}});
        streams.push_back({child, true, errRead, {}});
    }

    ChunkQueue queue;
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        readers.emplace_back([&queue, i, read = streams[i].read] {
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) queue.push({i, std::string(buffer, n)});
            queue.push({i, {}});
        });
    }
    auto passOn = [&](Stream& s, bool over) {
        for (std::size_t end; (end = s.pending.find('\n')) != std::string::npos; s.pending.erase(0, end + 1)) {
            output(s.child, s.error, s.pending.substr(0, end));
        }
        if (over && !s.pending.empty()) output(s.child, s.error, s.pending);
    };
    std::vector<int> codes(arguments.size(), kNotStarted);
    std::vector<int> openStreams(arguments.size(), 0);
    for (const Stream& s : streams) ++openStreams[s.child];
    // A child whose output and error have both ended has ended too: its end is told at once.
    auto reap = [&](std::size_t child) {
        if (processes[child] == nullptr) return;
        WaitForSingleObject(processes[child], INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(processes[child], &code)) codes[child] = exitCodeOf(code);
        CloseHandle(processes[child]);
        processes[child] = nullptr;
        if (ended) ended(child, codes[child], std::string());
    };
    for (std::size_t open = streams.size(); open > 0;) {
        Chunk chunk = queue.pop();
        Stream& s = streams[chunk.stream];
        const bool over = chunk.bytes.empty();
        s.pending += chunk.bytes;
        passOn(s, over);
        if (!over) continue;
        --open;
        if (--openStreams[s.child] == 0) reap(s.child);
    }
    for (std::thread& reader : readers) reader.join();
    for (const Stream& s : streams) CloseHandle(s.read);
    for (std::size_t child = 0; child < processes.size(); ++child) reap(child);
    SetConsoleCtrlHandler(outlastBreaks, FALSE);
    return codes;
}

}  // namespace pc::host
