// Process services on POSIX: the monotonic tick count, the program's
// directory and the single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/sdl_internal.h"
#include "platform/system.h"

namespace {

// Empty until plat_set_program_path runs. plat_program_dir fills it on first use, so callers need
// not set it beforehand.
std::string program_path;
// Stays -1 when no listening socket could be set up, and instance_poll_requests then does nothing.
int instance_listener = -1;

// A name usable in a file name and a socket address.
std::string instance_key(const char* name) {
    std::string key;
    // Each byte that is not alphanumeric becomes an underscore, so no slash can reach the lock
    // path: "My Game" run by user 1000 gives "My_Game-1000". The user id keeps different users'
    // copies apart in a shared directory.
    for (const char* p = name; *p; ++p)
        key += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return key + "-" + std::to_string(getuid());
}

std::string lock_directory() {
    // A variable that is set but empty counts as unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime && *runtime) ? runtime : "/tmp";
}

// An abstract-namespace socket address: no file to clean up afterwards. The
// lock directory is part of the name, so that separate lock directories (as
// tests use) never reach each other's programs.
socklen_t instance_address(const std::string& key, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const std::string name =
        "vortak-instance-" + key + "-" + std::to_string(std::hash<std::string>{}(lock_directory()));
    // The name starts at sun_path + 1, so a longer one is cut to stay inside the array.
    const size_t length = std::min(name.size(), sizeof address->sun_path - 2);
    std::memcpy(address->sun_path + 1, name.data(), length);
    // The zero byte left at sun_path[0] by the memset marks the abstract namespace. There the
    // length is part of the name, so binder and connector must both pass exactly this count, not
    // sizeof.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

void ask_running_copy_to_front(const std::string& key) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address;
    const socklen_t length = instance_address(key, &address);
    // The connection itself is the request: instance_poll_requests closes the peer without reading
    // the byte. A failed connect is ignored, since this copy gives way either way.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        const char request = 'F';
        (void)!write(fd, &request, 1);
    }
    close(fd);
}

void listen_for_later_copies(const std::string& key) {
    // Non-blocking, so that the accept loop in instance_poll_requests returns when nobody is
    // waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address;
    const socklen_t length = instance_address(key, &address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    instance_listener = fd;
}

}  // namespace

uint32_t plat_tick_count() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits and then cut to 32, so the count wraps to 0 after 2^32 ms, about 49.7
    // days. Unsigned differences between two ticks stay right across one wrap.
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void plat_sleep_ms(uint32_t ms) {
    timespec span = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep stores the unslept rest back into span, so a sleep broken by a signal goes on for
    // the remainder only.
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

uint32_t plat_cpu_mhz() {
    // The highest rate the kernel's frequency driver allows (kHz), else the
    // first "cpu MHz" line of the processor list.
    if (std::FILE* f = std::fopen("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "r")) {
        unsigned long khz = 0;
        const int got = std::fscanf(f, "%lu", &khz);
        std::fclose(f);
        // Values outside the plausible range fall through to the processor list; 3600000 kHz gives
        // 3600.
        if (got == 1 && khz >= 1000 && khz < 100000000UL) return static_cast<uint32_t>(khz / 1000);
    }
    uint32_t mhz = 0;
    if (std::FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[256];
        while (mhz == 0 && std::fgets(line, sizeof line, f)) {
            double value = 0;
            if (std::strncmp(line, "cpu MHz", 7) == 0) {
                const char* colon = std::strchr(line, ':');
                // Rounded to the nearest whole number, so 2399.998 gives 2400. If no line
                // qualifies, the function returns 0.
                if (colon && std::sscanf(colon + 1, "%lf", &value) == 1 && value >= 1 && value < 100000)
                    mhz = static_cast<uint32_t>(value + 0.5);
            }
        }
        std::fclose(f);
    }
    return mhz;
}

uint64_t plat_total_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

void plat_set_program_path(const char* argv0) {
    program_path = argv0 ? argv0 : "";
    char resolved[PATH_MAX];
    // readlink adds no terminator, hence the byte held back here and the one written below.
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n > 0) {
        resolved[n] = '\0';
        program_path = resolved;
    } else if (realpath(program_path.c_str(), resolved)) {
        program_path = resolved;
    }
}

std::string plat_program_dir() {
    if (program_path.empty()) plat_set_program_path(nullptr);
    const size_t slash = program_path.rfind('/');
    // The slash is kept, so a file name can be appended directly: "/opt/game/run" gives
    // "/opt/game/".
    return slash == std::string::npos ? std::string("./") : program_path.substr(0, slash + 1);
}

// True means that another holder of the lock was found and has been asked to come forward, so the
// caller should quit. False lets this copy run.
bool plat_claim_single_instance(const char* name) {
    const std::string key = instance_key(name);
    const std::string lock_path = lock_directory() + "/" + key + ".lock";
    const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;  // cannot tell: let this copy run
    // flock belongs to this open of the file, so even a second claim of the same name within one
    // process is refused. The kernel drops the lock with its last descriptor, which leaves no
    // stale lock after a crash.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        ask_running_copy_to_front(key);
        return true;
    }
    // The lock is held until the process ends; the descriptor stays open.
    listen_for_later_copies(key);
    return false;
}

void instance_poll_requests() {
    if (instance_listener < 0) return;
    for (;;) {
        // Takes every waiting request in one call and leaves the loop once accept4 has nothing
        // more to give. Requests sit in the backlog until the program calls this, so it belongs in
        // the regular event loop.
        const int peer = accept4(instance_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        close(peer);
        if (PlatWindow* window = sdl_main_window()) plat_bring_to_front(window);
    }
}
