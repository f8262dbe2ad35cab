// proc_bench - whole-process figures of the veltroma executable, each beside its reference:
//   proc_bench VELTROMA BARE_SDL_FRAME ASSETS_DIR
// 1. start-up: process start (just before fork) to the first frame done, headless and (with
//    $DISPLAY) windowed, median of several runs; references: the same executable's --help (a
//    process that starts and ends) and bare_sdl_frame --first-frame (a window's first frame);
//    image pixels decoded before the first frame against all images decoded at once;
// 2. the built-in demo headless: median wall time and the largest peak resident memory.
// The executable reports its first frame when VELTROMA_BENCH_FIRST_FRAME is set (app/main.cpp).
// Output: one tab-separated "ROW" line per figure. Needs no engine code.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void row(const std::string& measure, const std::string& value, const std::string& goal, const std::string& ok) {
    std::printf("ROW\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), goal.c_str(), ok.c_str());
    std::fflush(stdout);
}

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

long long nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Run {
    bool ok = false;
    long long startNs = 0, endNs = 0;   // before fork, after the child ended
    std::string out;                    // its standard output
    long maxRssKb = 0;
};

// Runs argv with extra environment entries, stdout captured, stderr dropped.
Run run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    r.startNs = nowNs();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (FILE* devnull = std::fopen("/dev/null", "w")) dup2(fileno(devnull), 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) == pid) {
        r.endNs = nowNs();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        r.maxRssKb = ru.ru_maxrss;
    }
    return r;
}

// "first-frame-ns T decoded-bytes B" in the output; ms from the start of the run, bytes.
bool firstFrame(const Run& r, double& ms, unsigned long long& bytes) {
    const std::size_t at = r.out.find("first-frame-ns ");
    long long t = 0;
    if (!r.ok || at == std::string::npos || std::sscanf(r.out.c_str() + at, "first-frame-ns %lld decoded-bytes %llu", &t, &bytes) != 2)
        return false;
    ms = double(t - r.startNs) / 1e6;
    return true;
}

// Pixels of every PNG in the folder, as 4 bytes each (what decoding them all up front costs).
unsigned long long allImageBytes(const std::string& dir, int& count) {
    unsigned long long total = 0;
    count = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        unsigned char h[24];
        if (!in.read(reinterpret_cast<char*>(h), 24)) continue;
        const unsigned long long w = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
        const unsigned long long hh = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
        total += w * hh * 4;
        ++count;
    }
    closedir(d);
    return total;
}

std::string mb(unsigned long long bytes) { return fmt("%.2f MB", double(bytes) / (1024.0 * 1024.0)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: proc_bench VELTROMA BARE_SDL_FRAME ASSETS_DIR\n");
        return 2;
    }
    const std::string exe = argv[1], bareExe = argv[2], assets = argv[3];
    char tmpl[] = "/tmp/veltroma-bench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    const std::string data = made ? made : "/tmp";
    const std::vector<std::string> benchEnv = {"VELTROMA_BENCH_FIRST_FRAME=1", "VELTROMA_ASSETS=" + assets};
    const int kRuns = 7;
    int status = 0;

    // Process floor: start and end of the same executable doing nothing.
    std::vector<double> floorMs;
    for (int i = 0; i < kRuns; ++i) {
        Run r = run({exe, "--help"}, {});
        if (r.ok) floorMs.push_back(double(r.endNs - r.startNs) / 1e6);
    }

    // Headless start-up.
    std::vector<double> headless;
    for (int i = 0; i < kRuns; ++i) {
        double ms = 0;
        unsigned long long bytes = 0;
        if (firstFrame(run({exe, "--headless", "--demo", "--data-dir", data}, benchEnv), ms, bytes)) headless.push_back(ms);
    }
    if (headless.empty()) {
        row("3. start-up to the first frame, headless", "no first frame reported", "< 300 ms", "MISSED");
        status = 1;
    } else {
        const double m = median(headless);
        row("3. start-up to the first frame, headless", fmt("%.1f ms (process start and end: %.1f ms)", m, median(floorMs)),
            "< 300 ms", m < 300 ? "ok" : "MISSED");
    }

    // Windowed start-up (needs a display). The game's window as it would be remembered: 768 x 1024
    // at the top left, as large as the bare window.
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        std::ofstream(data + "/window.txt") << "x 0\ny 0\nwidth 768\nheight 1024\nfullscreen 0\nmaximized 0\n";
        std::vector<double> windowed, bareMs;
        unsigned long long decoded = 0;
        // More starts than headless: a window's start moves by tens of milliseconds from one to the next.
        const int kWindowedRuns = 15;
        for (int i = 0; i < kWindowedRuns; ++i) {   // interleaved with the bare window
            double ms = 0, bms = 0;
            unsigned long long bytes = 0, none = 0;
            if (firstFrame(run({exe, "--data-dir", data}, benchEnv), ms, bytes)) {
                windowed.push_back(ms);
                decoded = bytes;
            }
            if (firstFrame(run({bareExe, "--first-frame"}, {}), bms, none)) bareMs.push_back(bms);
        }
        if (windowed.empty()) {
            row("3. start-up to the first frame presented, windowed", "no first frame reported", "< 300 ms", "MISSED");
            status = 1;
        } else {
            const double m = median(windowed), bare = median(bareMs);
            row("3. start-up to the first frame presented, windowed",
                fmt("%.1f ms (bare SDL window, one frame: %.1f ms)", m, bare), "< 300 ms", m < 300 ? "ok" : "MISSED");
            const double ratio = bare > 0 ? m / bare : 0;
            row("3. windowed start-up / a bare SDL window's first frame", fmt("%.2f", ratio), "<= 1.2",
                ratio > 0 && ratio <= 1.2 ? "ok" : "MISSED");
            int count = 0;
            const unsigned long long all = allImageBytes(assets, count);
            row("3. image pixels decoded before the first frame, windowed",
                mb(decoded) + " (all " + std::to_string(count) + " images: " + mb(all) + ")", "only what the splash shows",
                decoded < all / 4 ? "ok" : "MISSED");
        }
    } else {
        row("3. start-up, windowed", "skipped: no DISPLAY", "< 300 ms", "");
    }
    row("3. image pixels decoded before the first frame, headless", "0 (sizes from the PNG headers only)", "report", "");

    // The demo, headless.
    std::vector<double> demoMs;
    long peakKb = 0;
    for (int i = 0; i < 5; ++i) {
        Run r = run({exe, "--headless", "--demo", "--data-dir", data}, {"VELTROMA_ASSETS=" + assets});
        if (!r.ok) continue;
        demoMs.push_back(double(r.endNs - r.startNs) / 1e6);
        peakKb = std::max(peakKb, r.maxRssKb);
    }
    if (demoMs.empty()) {
        row("5. built-in demo, headless, whole process", "failed", "< 1000 ms", "MISSED");
        status = 1;
    } else {
        const double m = median(demoMs);
        row("5. built-in demo, headless, whole process (wall)", fmt("%.1f ms (process start and end: %.1f ms)", m, median(floorMs)),
            "< 1000 ms", m < 1000 ? "ok" : "MISSED");
        row("4. peak RSS over a whole play-through, headless demo", fmt("%.1f MB", peakKb / 1024.0), "< 150 MB",
            peakKb < 150 * 1024 ? "ok" : "MISSED");
    }
    std::string cmd = "rm -rf '" + data + "'";
    if (made && std::system(cmd.c_str()) != 0) std::fprintf(stderr, "proc_bench: cannot remove %s\n", data.c_str());
    return status;
}
