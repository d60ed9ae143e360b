#pragma once

// Players run as child processes by the legacy networking's drivers: each player's output is read
// through a pipe, every pipe drained while the driver waits for one of them, and a player that
// does not end in time is killed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace PlayerProcesses
{
inline double Now()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Player
{
    const char* name = "";
    pid_t pid = -1;
    int output = -1;
    std::string log;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs "PLAYER --headless --data DATA [--screenshot SCREENSHOT]" with the environment added.
inline bool Start(Player& player, const char* playerPath, const char* data, const Environment& environment,
                  const char* screenshot)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    player.pid = fork();
    if (player.pid < 0)
        return false;
    if (player.pid == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (screenshot != nullptr)
            execl(playerPath, playerPath, "--headless", "--data", data, "--screenshot", screenshot, static_cast<char*>(nullptr));
        else
            execl(playerPath, playerPath, "--headless", "--data", data, static_cast<char*>(nullptr));
        perror("exec");
        _exit(127);
    }
    close(pipeEnds[1]);
    player.output = pipeEnds[0];
    return true;
}

// Reads every player's output until the player's log holds text; false at the time bound.
inline bool WaitFor(const std::vector<Player*>& players, Player& player, const char* text, double deadline)
{
    while (player.log.find(text) == std::string::npos)
    {
        const double left = deadline - Now();
        if (left <= 0.0)
            return false;
        std::vector<pollfd> entries;
        for (Player* each : players)
            entries.push_back({each->output, POLLIN, 0});
        const int ready = poll(entries.data(), nfds_t(entries.size()), int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        bool open = false;
        for (size_t i = 0; i < players.size(); ++i)
        {
            if (entries[i].fd < 0 || (entries[i].revents & (POLLIN | POLLHUP)) == 0)
            {
                open = open || entries[i].fd >= 0;
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(entries[i].fd, buffer, sizeof(buffer));
            if (got > 0)
            {
                players[i]->log.append(buffer, size_t(got));
                open = true;
            }
            else
            {
                close(players[i]->output);
                players[i]->output = -1;
            }
        }
        if (!open)
            return player.log.find(text) != std::string::npos;
    }
    return true;
}

// Drains the output for the given seconds.
inline void Drain(const std::vector<Player*>& players, Player& player, double seconds)
{
    WaitFor(players, player, "\x01", Now() + seconds);
}

// The exit status, or -1 when the player did not end in time.
inline int WaitForExit(const std::vector<Player*>& players, Player& player, double deadline)
{
    while (Now() < deadline)
    {
        int status = 0;
        const pid_t done = waitpid(player.pid, &status, WNOHANG);
        if (done == player.pid)
        {
            player.pid = -1;
            Drain(players, player, 0.5);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        Drain(players, player, 0.05);
    }
    return -1;
}

// Kills the players still running and prints every log; 1.
inline int Fail(const char* driver, const std::vector<Player*>& players, const char* what)
{
    fprintf(stderr, "%s: %s\n", driver, what);
    for (Player* player : players)
    {
        if (player->pid > 0)
        {
            kill(player->pid, SIGKILL);
            waitpid(player->pid, nullptr, 0);
        }
        fprintf(stderr, "--- %s output ---\n%s\n", player->name, player->log.c_str());
    }
    return 1;
}

// Whether the log holds first, and second after it.
inline bool InOrder(const std::string& log, const char* first, const char* second)
{
    const size_t at = log.find(first);
    return at != std::string::npos && log.find(second, at) != std::string::npos;
}

inline size_t Occurrences(const std::string& log, const char* text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The digits after prefix in the log, once their line is whole; empty before.
inline std::string NumberAfter(const std::string& log, const char* prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return "";
    const size_t start = at + strlen(prefix);
    size_t end = start;
    while (end < log.size() && log[end] >= '0' && log[end] <= '9')
        ++end;
    return end < log.size() && log[end] == '\n' ? log.substr(start, end - start) : "";
}

// Waits until the player logged prefix and the number after it; empty at the time bound.
inline std::string WaitForNumber(const std::vector<Player*>& players, Player& player, const char* prefix, double deadline)
{
    if (!WaitFor(players, player, prefix, deadline))
        return "";
    while (NumberAfter(player.log, prefix).empty() && Now() < deadline)
        Drain(players, player, 0.05);
    return NumberAfter(player.log, prefix);
}
} // namespace PlayerProcesses
