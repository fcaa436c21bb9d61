// Runs a program and reports the most memory it held resident: its peak and
// that of its children (wait4's ru_maxrss, in KiB), written to a file.
//
//   peak_memory REPORT PROGRAM [ARGUMENT...]
//
// It exits as the program did (128 + the number of the signal it died of).
// A program forked straight from a large process has that process's pages
// counted in its peak: the child holds them until it execs, and the kernel
// keeps that high-water mark across exec. Forked from this small program,
// the program's peak is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory REPORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("peak_memory: fork");
        return 2;
    }
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror("peak_memory: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("peak_memory: wait4");
        return 2;
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%ld\n", usage.ru_maxrss) < 0 ||
        std::fclose(report) != 0) {
        std::perror("peak_memory: report");
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
