// Runs the player on a bundle whose second frame never ends and checks its quit signals: the first
// termination signal is only a request (the player says so and keeps running the frame), a second
// one ends the process at once by that signal.
//
//   QuitSignalTest PLAYER DATA_DIR
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
const int kSecondsToWait = 60;
pid_t s_Player = 0;

void KillPlayer(int)
{
    kill(s_Player, SIGKILL);
}

double Now()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Reads the player's output until it holds text; false at the end of the output or after the
// time bound.
bool WaitForOutput(int fd, std::string& output, const char* text, double deadline)
{
    while (output.find(text) == std::string::npos)
    {
        const double left = deadline - Now();
        if (left <= 0.0)
            return false;
        pollfd entry = {fd, POLLIN, 0};
        const int ready = poll(&entry, 1, int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        output.append(buffer, size_t(got));
    }
    return true;
}

int Fail(pid_t player, const std::string& output, const char* what)
{
    fprintf(stderr, "QuitSignalTest: %s\n--- player output ---\n%s\n", what, output.c_str());
    kill(player, SIGKILL);
    waitpid(player, nullptr, 0);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "Usage: %s PLAYER DATA_DIR\n", argv[0]);
        return 2;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        perror("QuitSignalTest: pipe");
        return 1;
    }
    const pid_t player = fork();
    if (player < 0)
    {
        perror("QuitSignalTest: fork");
        return 1;
    }
    if (player == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(argv[1], argv[1], "--headless", "--data", argv[2], static_cast<char*>(nullptr));
        perror("QuitSignalTest: exec");
        _exit(127);
    }
    close(pipeEnds[1]);
    const double deadline = Now() + kSecondsToWait;
    std::string output;
    if (!WaitForOutput(pipeEnds[0], output, "EndlessFrame: spinning", deadline))
        return Fail(player, output, "the endless frame never started");
    kill(player, SIGTERM);
    if (!WaitForOutput(pipeEnds[0], output, "quit requested", deadline))
        return Fail(player, output, "the first signal was not taken as a quit request");
    if (waitpid(player, nullptr, WNOHANG) != 0)
        return Fail(player, output, "the first signal ended the player");
    kill(player, SIGTERM);
    // Past the time bound the player is killed, which fails the check below.
    s_Player = player;
    signal(SIGALRM, KillPlayer);
    alarm(unsigned(kSecondsToWait));
    int status = 0;
    while (waitpid(player, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
    {
        fprintf(stderr, "QuitSignalTest: the player ended with status %d, not by SIGTERM\n%s\n", status, output.c_str());
        return 1;
    }
    printf("QuitSignalTest: the first signal asked to quit, the second ended the player\n");
    return 0;
}
