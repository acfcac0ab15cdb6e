#pragma once

// What the load and churn probes' drivers share: waiting on their clients from the driver's
// thread and logging many of them in without flooding the server's accept queue.

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "benchclient.h"

namespace benchnet {

// Runs `action` on the client on its own I/O thread.
template <class Self, class Action>
void PostTo(const std::shared_ptr<Self> &self, Action action)
{
    asio::post(self->Io(), [self, action] { action(*self); });
}

// Polls `done` every 5 ms; false when it is still not true after `seconds`.
inline bool WaitUntil(const std::function<bool()> &done, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Connects clients (each to the endpoint `serverOf` gives for its index) in waves of `wave`
// and waits for their logins (T::LoggedIn; or their refusal, Broken, when `refusals` are
// taken); false after 60 s for a wave.
template <class T>
bool LogIn(const std::vector<std::shared_ptr<T>> &clients, const std::function<tcp::endpoint(size_t)> &serverOf, size_t wave = 100,
           bool refusals = false)
{
    for (size_t first = 0; first < clients.size(); first += wave) {
        const size_t end = std::min(clients.size(), first + wave);
        for (size_t i = first; i < end; ++i) {
            const tcp::endpoint server = serverOf(i);
            PostTo(clients[i], [server](T &client) { client.Connect(server); });
        }
        if (!WaitUntil([&] {
                for (size_t i = first; i < end; ++i)
                    if (!clients[i]->LoggedIn() && !(refusals && clients[i]->Broken()))
                        return false;
                return true;
            }, 60)) {
            std::cerr << "logins " << first << " to " << end - 1 << " did not finish within 60 s" << std::endl;
            return false;
        }
    }
    return true;
}

template <class T>
bool LogIn(const std::vector<std::shared_ptr<T>> &clients, const tcp::endpoint &server)
{
    return LogIn<T>(clients, [server](size_t) { return server; });
}

// Logs the clients in as LogIn does, taking refusals: how many got in.
template <class T>
size_t LogInSome(const std::vector<std::shared_ptr<T>> &clients, const tcp::endpoint &server)
{
    LogIn<T>(clients, [server](size_t) { return server; }, 100, true);
    return size_t(std::count_if(clients.begin(), clients.end(), [](const std::shared_ptr<T> &c) { return c->LoggedIn(); }));
}

} // namespace benchnet
